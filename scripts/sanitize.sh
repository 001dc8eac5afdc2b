#!/bin/sh
# Builds tests with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-asan and runs them; any
# memory error, leak or undefined behaviour fails the run.
#   scripts/sanitize.sh [unit|all] [CTEST-ARGS...]
# unit (default): the core and its unit tests only (quick: what CI runs); all: the unit and integration tests
# (the whole program is built; the gui tests are not built or run).
set -eu
cd "$(dirname "$0")/.."
KIND=unit
case "${1:-}" in unit|all) KIND=$1; shift ;; esac
./scripts/install-deps.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
B=build-asan
UNIT_ONLY=ON
KINDS=unit
if [ "$KIND" = all ]; then
    UNIT_ONLY=OFF
    KINDS="unit integration"
fi
TESTS="^($(echo $KINDS | tr ' ' '|'))_"
# Only the test programs and what they run (the program folder, the fixtures).
TARGETS=
for k in $KINDS; do
    for f in tests/$k/tst_*.cpp; do n=${f##*/}; TARGETS="$TARGETS ${k}_${n%.cpp}"; done
done
mkdir -p $B
cmake -S . -B $B -DCMAKE_BUILD_TYPE=Debug -DDURIVO_WERROR=OFF -DDURIVO_SANITIZE=ON -DDURIVO_UNIT_ONLY=$UNIT_ONLY \
    > $B/configure.log 2>&1 || { cat $B/configure.log; exit 1; }
# Build-time helpers run sanitized too; a leak at their exit is no test failure.
ASAN_OPTIONS=detect_leaks=0 nice -n 10 cmake --build $B -j"$(nproc)" --target $TARGETS > $B/build.log 2>&1 \
    || { tail -n 60 $B/build.log; exit 1; }
# A report stops its program with exit code 1 (UBSan: -fno-sanitize-recover; a leak: exit code 23), so the
# test fails. A sanitized program a test runs (our tools, the fixtures) may fail in a way the test expects, or
# print where the test does not look: ASan and leak reports therefore also go to files here, and a UBSan report
# (which the combined runtime always prints to stderr) is looked for in the tests' output. Either fails the run.
R=$PWD/$B/sanitizer-reports
rm -rf "$R"
mkdir -p "$R"
SUPP=$PWD/scripts/sanitize.supp
export ASAN_OPTIONS="detect_leaks=1:log_path=$R/asan:log_exe_name=1"
export LSAN_OPTIONS="suppressions=$SUPP:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd $B
RC=0
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j2 -R "$TESTS" "$@" || RC=$?
for f in "$R"/*; do
    [ -e "$f" ] || continue
    echo "=== sanitizer report: ${f##*/}"
    cat "$f"
    RC=1
done
if grep -n ': runtime error: ' Testing/Temporary/LastTest*.log; then
    echo "=== UBSan report in the tests' output (above)"
    RC=1
fi
exit $RC
