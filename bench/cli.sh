#!/bin/sh
# durivo-cli benchmark: 24 short clips converted by `durivo-cli convert --processes 2` (probe, plan, the
# batch's processes, the output check) against the very commands it exported to its script, run by
# `xargs -P 2`. Rounds alternate CLI / xargs; medians. Figures: wall time ratio CLI/xargs, and the CLI's
# own processor time (its JSON summary, "cpuMs") against the processor time of the tools it ran. The CLI
# probes its files first, which the xargs side does not: `durivo-cli probe` of the same files is timed
# too, and the ratio without it is printed beside.
# Usage: bench/cli.sh [rounds] [clip seconds] [clips] [first clip seconds]   (needs a built ./build with
# durivo-cli). PROG=folder runs another build's program folder, PROFILE=name another built-in profile.
# A long first clip shows how the files are shared between the processes:
# `PROFILE="Android Phone 480p" bench/cli.sh 3 3 12 24` is one clip eight times as long, then eleven.
set -eu
cd "$(dirname "$0")/.."
ROUNDS=${1:-3}
SECONDS_PER_CLIP=${2:-6}
COUNT=${3:-24}
FIRST_SECONDS=${4:-}
PROFILE=${PROFILE:-"Preview Quick MPEG-4 AVI"}
ROOT=$(pwd)
PROG=${PROG:-$ROOT/build/bin}
CLI=$PROG/durivo-cli
FFMPEG=$PROG/FFmpeg/ffmpeg
[ -x "$CLI" ] && [ -x "$FFMPEG" ] || { echo "build first: cmake --build build --target durivo-cli program_folder" >&2; exit 1; }

. "$ROOT/bench/common.sh"
bench_workspace "$COUNT" "$SECONDS_PER_CLIP" "$FIRST_SECONDS"
# Settings that ask for the exported script (the xargs side runs it) and put the outputs straight into
# the output folder (no sub-folder named after the sources' one, which xargs would lack).
printf '[Options]\r\nScript=1\r\nFolderStruct=1\r\nx264=0\r\n' >"$XDG_DATA_HOME/Durivo/info.dat"

: >"$WORK/cli"
: >"$WORK/xargs"
: >"$WORK/ratio"
: >"$WORK/ratio_noprobe"
: >"$WORK/probe"
: >"$WORK/cpu"
r=1
while [ "$r" -le "$ROUNDS" ]; do
    rm -rf "$WORK/out" "$XDG_DATA_HOME/Durivo/Script" && mkdir -p "$WORK/out"
    snap_times
    c0=$(children_ms)
    t0=$(now_ms)
    "$CLI" convert --json --profile "$PROFILE" --processes 2 --output "$WORK/out" "$MEDIA" >"$WORK/cli.json" \
        2>"$WORK/cli.err" || { echo "durivo-cli failed:" >&2; tail -5 "$WORK/cli.json" "$WORK/cli.err" >&2; exit 1; }
    t1=$(now_ms)
    snap_times
    c_wall=$((t1 - t0))
    c_total=$(( $(children_ms) - c0 ))
    c_self=$(tail -n 1 "$WORK/cli.json" | sed -n 's/.*"cpuMs":\([0-9]*\).*/\1/p')
    c_tools=$((c_total - c_self))
    script=$(find "$XDG_DATA_HOME/Durivo/Script" -name '*.sh' | head -n 1)
    [ -n "$script" ] || { echo "no script exported" >&2; exit 1; }
    cp "$script" "$WORK/commands.sh"

    # The same commands, two at a time.
    rm -rf "$WORK/out" && mkdir -p "$WORK/out"
    run_script_xargs "$WORK/commands.sh" 2
    x_wall=$X_WALL
    x_cpu=$X_CPU

    # The probe alone.
    t0=$(now_ms)
    "$CLI" probe --json "$MEDIA" >/dev/null 2>&1
    t1=$(now_ms)
    p_wall=$((t1 - t0))

    echo "$p_wall" >>"$WORK/probe"
    awk -v a="$c_wall" -v p="$p_wall" -v b="$x_wall" 'BEGIN {printf "%.3f\n", (a - p) / b}' >>"$WORK/ratio_noprobe"
    echo "$c_wall" >>"$WORK/cli"
    echo "$x_wall" >>"$WORK/xargs"
    awk -v a="$c_wall" -v b="$x_wall" 'BEGIN {printf "%.3f\n", a / b}' >>"$WORK/ratio"
    awk -v a="$c_self" -v b="$c_tools" 'BEGIN {printf "%.2f\n", 100 * a / b}' >>"$WORK/cpu"
    echo "round $r: durivo-cli wall ${c_wall} ms (own cpu ${c_self} ms, tools ${c_tools} ms)," \
         "xargs -P 2 wall ${x_wall} ms (tools ${x_cpu} ms), probe alone ${p_wall} ms" >&2
    r=$((r + 1))
done
echo "clips: $COUNT x ${SECONDS_PER_CLIP} s${FIRST_SECONDS:+ (the first ${FIRST_SECONDS} s)} 320x240 mpeg4+aac, profile \"$PROFILE\", 2 processes, $ROUNDS rounds"
echo "median wall ms: durivo-cli $(median <"$WORK/cli"), xargs -P 2 $(median <"$WORK/xargs")"
echo "median wall ratio durivo-cli/xargs: $(median <"$WORK/ratio") (target <= 1.02)"
echo "median probe alone: $(median <"$WORK/probe") ms; ratio without it: $(median <"$WORK/ratio_noprobe")"
echo "median durivo-cli own cpu as % of its tools' cpu: $(median <"$WORK/cpu") (target < 1)"
