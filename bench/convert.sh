#!/bin/sh
# Conversion benchmark: 24 short clips converted by Durivo's batch on two processes (the main window
# driven by bench_convert_bench: Start, the encoder processes, the finishing steps with the output
# check) against the very commands Durivo exported to its script, run by `xargs -P 2`.
# Rounds alternate Durivo / xargs in one run; medians. Figures: wall time ratio Durivo/xargs, and
# Durivo's own processor time against the processor time of the tools it ran.
# Usage: bench/convert.sh [rounds] [clip seconds]   (needs a built ./build)
set -eu
cd "$(dirname "$0")/.."
ROUNDS=${1:-3}
SECONDS_PER_CLIP=${2:-6}
COUNT=24
ROOT=$(pwd)
# BENCH_BIN: another build of the benchmark (e.g. of an earlier version) against the same tools.
BIN=${BENCH_BIN:-$ROOT/build/bench/bench_convert_bench}
PROG=$ROOT/build/bin
FFMPEG=$PROG/FFmpeg/ffmpeg
[ -x "$BIN" ] && [ -x "$FFMPEG" ] || { echo "build first: cmake --build build --target durivo bench_convert_bench" >&2; exit 1; }

. "$ROOT/bench/common.sh"
bench_workspace $COUNT "$SECONDS_PER_CLIP"
export QT_QPA_PLATFORM=offscreen DURIVO_NONINTERACTIVE=1

: >"$WORK/durivo"
: >"$WORK/xargs"
: >"$WORK/ratio"
: >"$WORK/cpu"
SCRIPT=
r=1
while [ "$r" -le "$ROUNDS" ]; do
    rm -rf "$WORK/out" && mkdir -p "$WORK/out"
    line=$("$BIN" "$PROG" "$WORK/out" "$WORK/list.txt" 2>>"$WORK/durivo.err") || {
        echo "Durivo run failed: $line" >&2
        tail -20 "$WORK/durivo.err" >&2
        exit 1
    }
    [ "$(value "$line" failed)" = 0 ] || { echo "files failed: $line" >&2; exit 1; }
    d_wall=$(value "$line" wall_ms)
    d_self=$(value "$line" self_cpu_ms)
    d_children=$(value "$line" children_cpu_ms)
    [ -n "$SCRIPT" ] || { SCRIPT=$(value "$line" script); cp "$SCRIPT" "$WORK/commands.sh"; }

    # The same commands, two at a time.
    rm -rf "$WORK/out" && mkdir -p "$WORK/out"
    run_script_xargs "$WORK/commands.sh" 2
    x_wall=$X_WALL
    x_cpu=$X_CPU

    echo "$d_wall" >>"$WORK/durivo"
    echo "$x_wall" >>"$WORK/xargs"
    awk -v a="$d_wall" -v b="$x_wall" 'BEGIN {printf "%.3f\n", a / b}' >>"$WORK/ratio"
    awk -v a="$d_self" -v b="$d_children" 'BEGIN {printf "%.2f\n", 100 * a / b}' >>"$WORK/cpu"
    echo "round $r: durivo wall ${d_wall} ms (own cpu ${d_self} ms, tools ${d_children} ms)," \
         "xargs -P 2 wall ${x_wall} ms (tools ${x_cpu} ms)" >&2
    r=$((r + 1))
done
echo "clips: $COUNT x ${SECONDS_PER_CLIP} s 320x240 mpeg4+aac -> Mpeg 4 + Mp3 AVI, 2 processes, $ROUNDS rounds"
echo "median wall ms: durivo $(median <"$WORK/durivo"), xargs -P 2 $(median <"$WORK/xargs")"
echo "median wall ratio durivo/xargs: $(median <"$WORK/ratio") (target <= 1.05)"
echo "median durivo own cpu as % of its tools' cpu: $(median <"$WORK/cpu") (target < 2)"
