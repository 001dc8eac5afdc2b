#!/bin/sh
# Builds tests with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-asan and runs them; any
# memory error, leak or undefined behaviour fails the test it happens in.
#   scripts/sanitize.sh [unit|all] [CTEST-ARGS...]
# unit (default): the core and its unit tests only (quick: what CI runs); all: the unit and integration tests
# (the whole program is built).
set -eu
cd "$(dirname "$0")/.."
KIND=unit
case "${1:-}" in unit|all) KIND=$1; shift ;; esac
./scripts/install-deps.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
B=build-asan
UNIT_ONLY=ON
TESTS='^unit_'
if [ "$KIND" = all ]; then
    UNIT_ONLY=OFF
    TESTS='^(unit|integration)_'
fi
mkdir -p $B
cmake -S . -B $B -DCMAKE_BUILD_TYPE=Debug -DDURIVO_WERROR=OFF -DDURIVO_SANITIZE=ON -DDURIVO_UNIT_ONLY=$UNIT_ONLY \
    > $B/configure.log 2>&1 || { cat $B/configure.log; exit 1; }
# Build-time helpers run sanitized too; a leak at their exit is no test failure.
ASAN_OPTIONS=detect_leaks=0 nice -n 10 cmake --build $B -j"$(nproc)" > $B/build.log 2>&1 \
    || { tail -n 60 $B/build.log; exit 1; }
cd $B
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j2 -R "$TESTS" "$@"
