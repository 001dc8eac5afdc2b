#!/bin/sh
# Runs the fault set end to end (tests/integration/tst_faults: the converter, DVD rip, download and media
# tool runs with the real tools, each broken on purpose) and prints the table: case, expected, seen,
# data lost, failure reported as success. Both counts must be 0 everywhere; exit code 1 otherwise.
#
#   scripts/faults.sh [TEST FUNCTION ...]     e.g. scripts/faults.sh converter dvd
#
# A full output folder is a tool run under "ulimit -f" (no root needed). A read-only output folder is a
# read-only bind mount when run as root (root writes through permissions), mode 0500 otherwise.
set -eu
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
[ -f build/CMakeCache.txt ] || ./scripts/build.sh
cmake --build build -j2 --target integration_tst_faults program_folder > build/faults-build.log 2>&1 \
    || { tail -n 40 build/faults-build.log; exit 1; }

home="$PWD/build/tests/home/integration_tst_faults"
mkdir -p "$home/tmp" "$home/.local/share" "$home/.config"
table="$(mktemp)"
trap 'rm -f "$table"' EXIT
status=0
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" TMPDIR="$home/tmp" \
    QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 DURIVO_FAULTS_TABLE="$table" \
    nice -n 19 ./build/tests/integration_tst_faults "$@" > build/faults-test.log 2>&1 || status=$?

printf '| case | expected | seen | data lost | failure reported as success |\n'
printf '|---|---|---|---|---|\n'
awk -F '\t' '{ printf "| %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5 }' "$table"
bad=$(awk -F '\t' '$4 != 0 || $5 != 0' "$table" | wc -l)
rows=$(wc -l < "$table")
printf '\n%s cases, %s with data lost or a failure reported as success.\n' "$rows" "$bad"
if [ "$status" -ne 0 ]; then
    grep -E '^(FAIL|SKIP)' build/faults-test.log || true
    echo "tst_faults failed (exit $status); the whole output is in build/faults-test.log"
    exit 1
fi
[ "$bad" -eq 0 ]
