#!/bin/sh
# Start-up benchmark: process start until the main window is mapped, and resident memory once idle,
# for Durivo and for a bare window of the same toolkit, alternating in one run under one X server.
# Usage: bench/startup.sh [runs]   (needs a built ./build; runs Xvfb itself when DISPLAY is unset)
set -eu
cd "$(dirname "$0")/.."
RUNS=${1:-10}
BIN=build/bin/durivo
BARE=build/bench/bench_barewindow
[ -x "$BIN" ] && [ -x "$BARE" ] || { echo "build first: cmake --build build" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$0" "$@"
fi

HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
mkdir -p "$HOME_DIR/Desktop" "$HOME_DIR/Documents"

now_ms() { date +%s%3N; }

# The top-level window with this title and a window class is mapped.
shown() {
    id=$(xwininfo -root -tree 2>/dev/null | awk -v t="\"$1\": (\"" 'index($0, t) {print $1; exit}')
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable
}

# one_run CMD TITLE -> prints "ms rss_kb"
one_run() {
    cmd=$1; title=$2
    t0=$(now_ms)
    HOME=$HOME_DIR XDG_DATA_HOME=$HOME_DIR/.local/share $cmd >/dev/null 2>/tmp/durivo_bench_err &
    pid=$!
    until shown "$title"; do
        kill -0 $pid 2>/dev/null || { rc=0; wait $pid || rc=$?; echo "$cmd exited early ($rc): $(tail -3 /tmp/durivo_bench_err)" >&2; exit 1; }
        sleep 0.005
    done
    t1=$(now_ms)
    sleep 2
    rss=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status)
    kill $pid; wait $pid 2>/dev/null || true
    echo "$((t1 - t0)) $rss"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

one_run "$BIN" Durivo >/dev/null   # first start creates the folders; not counted
: > /tmp/durivo_bench_d; : > /tmp/durivo_bench_b
i=0
while [ $i -lt "$RUNS" ]; do
    one_run "$BIN" Durivo >> /tmp/durivo_bench_d
    one_run "$BARE" Bare >> /tmp/durivo_bench_b
    i=$((i + 1))
done
dms=$(cut -d' ' -f1 /tmp/durivo_bench_d | median); bms=$(cut -d' ' -f1 /tmp/durivo_bench_b | median)
drss=$(cut -d' ' -f2 /tmp/durivo_bench_d | median); brss=$(cut -d' ' -f2 /tmp/durivo_bench_b | median)
echo "runs: $RUNS (medians)"
echo "start-up to window shown: durivo ${dms} ms, bare window ${bms} ms, ratio $(awk "BEGIN {printf \"%.2f\", $dms/$bms}")"
echo "resident memory when idle: durivo $((drss / 1024)) MB, bare window $((brss / 1024)) MB"
