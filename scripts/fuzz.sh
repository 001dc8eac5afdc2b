#!/bin/sh
# Builds the parsers' fuzz targets (clang's libFuzzer, with AddressSanitizer and UBSan) in build-fuzz/ and runs
# each for SECONDS (default 60) at the lowest priority, from a seed corpus of the outputs the tests hold.
#   scripts/fuzz.sh [SECONDS] [TARGET...]      TARGET: probe_ffmpeg, ini, ... (fuzz/fuzz_TARGET.cpp); default all
# A crash, a sanitizer report, a failed check, a hang or a runaway allocation is a finding: its input is saved
# in build-fuzz/findings/TARGET/ (cleared before each run of the target) and the script exits non-zero. Grown
# corpora stay in build-fuzz/corpus/. Reproduce one: build-fuzz/fuzz/fuzz_TARGET FILE
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=60
case "${1:-}" in [0-9]*) SECONDS_EACH=$1; shift ;; esac

./scripts/install-deps.sh fuzz
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
B=build-fuzz
mkdir -p $B
if [ ! -f $B/CMakeCache.txt ]; then
    CC=clang-14 CXX=clang++-14 cmake -S . -B $B -DDURIVO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
        > $B/configure.log 2>&1 || { cat $B/configure.log; exit 1; }
fi
nice -n 19 cmake --build $B -j2 > $B/build.log 2>&1 || { tail -n 60 $B/build.log; exit 1; }

# Seeds per target: the tests' literals (captured tool output, tables of cases) and sample files.
seeds() {
    case "$1" in
        probe_*) echo tests/unit/tst_probe.cpp tests/integration/tst_probe_real.cpp ;;
        progress) echo tests/unit/tst_engine.cpp tests/unit/tst_player.cpp tests/unit/tst_mediatools.cpp ;;
        dvd) echo tests/unit/tst_dvd.cpp tests/integration/tst_dvdrip.cpp ;;
        download) echo tests/unit/tst_download.cpp tests/integration/tst_download_real.cpp ;;
        youtubedl_json) echo fuzz/seeds/youtubedl_json/* ;;
        ini) echo tests/unit/tst_app.cpp tests/unit/tst_profiles.cpp resources/branding/durivo.ini ;;
        listfile) echo tests/unit/tst_sourcelist.cpp ;;
        profile) echo tests/unit/tst_profiles.cpp resources/Profiles ;;
        commandline) echo tests/unit/tst_commandline.cpp tests/unit/tst_ffmpegcommandline.cpp \
            tests/unit/tst_mencodercommandline.cpp ;;
        *) ls fuzz/seeds/"$1"/* 2>/dev/null || true ;;
    esac
}

if [ $# -eq 0 ]; then
    set -- $(ls fuzz/fuzz_*.cpp | sed 's|fuzz/fuzz_||; s|\.cpp$||')
fi
failed=""
mkdir -p $B/findings $B/logs
printf '%-16s %12s %8s %s\n' target execs seconds result
for t in "$@"; do
    exe=$B/fuzz/fuzz_$t
    [ -x "$exe" ] || { echo "no fuzz target $t" >&2; failed="$failed $t"; continue; }
    corpus=$B/corpus/$t
    rm -rf $B/findings/"$t"
    mkdir -p "$corpus" $B/findings/"$t"
    # shellcheck disable=SC2046
    python3 fuzz/seeds.py "$corpus" $(seeds "$t")
    log=$B/logs/$t.log
    # One child at a time that is restarted after a crash, so one run can save several findings.
    nice -n 19 "$exe" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=2048 -max_len=8192 \
        -artifact_prefix="$B/findings/$t/" "$corpus" > "$log" 2>&1 || true
    found=$(ls $B/findings/"$t" | wc -l)
    execs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
    if [ "$found" -eq 0 ]; then
        result=clean
    else
        result="$found finding(s) in $B/findings/$t (see $log)"
        failed="$failed $t"
    fi
    printf '%-16s %12s %8s %s\n' "$t" "${execs:-?}" "$SECONDS_EACH" "$result"
done
if [ -n "$failed" ]; then
    echo "Findings in:$failed"
    exit 1
fi
