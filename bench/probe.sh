#!/bin/sh
# Adding-files benchmark: files per second through Durivo's own adding path (the probe queue of the
# source list, driven by bench_probe_bench without a window) against a shell running the same two probe
# commands per file one after the other. For reference, the same commands in two shell loops side by
# side (one per processor) show what the machine gives for running them in parallel at all.
# Alternating rounds in one run; medians. A run that shares the machine with other work is repeated:
# the processor time of everything else during the run must stay under 5% of the machine.
# Usage: bench/probe.sh [rounds] [files]   (needs a built ./build)
set -eu
cd "$(dirname "$0")/.."
ROUNDS=${1:-3}
COUNT=${2:-200}
BIN=build/bench/bench_probe_bench
PROG=build/bin
FFMPEG=$PROG/FFmpeg/ffmpeg
CPUS=$(nproc)
[ -x "$BIN" ] && [ -x "$FFMPEG" ] || { echo "build first: cmake --build build --target durivo bench_probe_bench" >&2; exit 1; }

# The media are made once and kept: COUNT files of 1 s, 64x48 MPEG-4 video and a mono AAC tone.
MEDIA=${DURIVO_PROBE_MEDIA:-${TMPDIR:-/tmp}/durivo-probe-bench-$COUNT}
if [ ! -f "$MEDIA/.complete" ]; then
    rm -rf "$MEDIA"
    mkdir -p "$MEDIA"
    echo "making $COUNT files in $MEDIA" >&2
    i=0
    while [ $i -lt "$COUNT" ]; do
        name=$(printf '%s/clip%03d.mp4' "$MEDIA" $i)
        "$FFMPEG" -nostdin -hide_banner -v error -y \
            -f lavfi -i "testsrc=size=64x48:rate=10:duration=1" \
            -f lavfi -i "sine=frequency=$((200 + i)):sample_rate=22050:duration=1" \
            -c:v mpeg4 -c:a aac -ac 1 -b:a 32k -t 1 "$name"
        i=$((i + 1))
    done
    touch "$MEDIA/.complete"
fi
FILES=$(ls "$MEDIA"/clip*.mp4)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# shellcheck disable=SC2086
"$BIN" script "$PROG" $FILES >"$WORK/loop.sh"
# The same commands split in two halves for the side-by-side reference.
{ echo '#!/bin/sh'; sed -n '2,$p' "$WORK/loop.sh" | head -n "$COUNT"; } >"$WORK/half1.sh"
{ echo '#!/bin/sh'; sed -n '2,$p' "$WORK/loop.sh" | tail -n +"$((COUNT + 1))"; } >"$WORK/half2.sh"
echo "probe commands of the first file:" >&2
sed -n '2,3p' "$WORK/loop.sh" >&2

now_ms() { date +%s%3N; }
# Busy processor time of the whole machine so far, ms (/proc/stat counts in 1/100 s).
busy_ms() { awk '/^cpu / {print ($2 + $3 + $4 + $7 + $8) * 10}' /proc/stat; }
# Processor time of the ended children of this shell, ms ("times" runs in this shell, not a subshell).
children_ms() {
    times >"$WORK/times"
    awk 'NR == 2 {split($1, u, "m"); split($2, s, "m"); printf "%d\n", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1000}' \
        "$WORK/times"
}

# measure KIND -> "wall_ms foreign_ms"; repeated while other work takes more than 5% of the machine.
measure() {
    kind=$1
    attempt=1
    while :; do
        children_ms >"$WORK/c0"
        b0=$(busy_ms); t0=$(now_ms)
        case $kind in
        durivo)
            # shellcheck disable=SC2086
            line=$("$BIN" probe "$PROG" $FILES)
            case $line in *"added=$COUNT "*) ;; *) echo "probe queue run failed: $line" >&2; exit 1 ;; esac ;;
        loop) sh "$WORK/loop.sh" ;;
        pair) sh "$WORK/half1.sh" & sh "$WORK/half2.sh"; wait ;;
        esac
        t1=$(now_ms); b1=$(busy_ms)
        children_ms >"$WORK/c1"
        c0=$(cat "$WORK/c0"); c1=$(cat "$WORK/c1")
        wall=$((t1 - t0))
        foreign=$((b1 - b0 - (c1 - c0)))
        [ $foreign -lt 0 ] && foreign=0
        if [ $((foreign * 20)) -lt $((wall * CPUS)) ] || [ $attempt -ge 5 ]; then
            echo "$wall $foreign"
            return
        fi
        echo "  $kind: other work took ${foreign} ms of processor time in ${wall} ms; again" >&2
        attempt=$((attempt + 1))
        sleep 20
    done
}

r=1
while [ "$r" -le "$ROUNDS" ]; do
    d=$(measure durivo); l=$(measure loop); p=$(measure pair)
    echo "round $r: durivo ${d% *} ms, loop ${l% *} ms, two loops ${p% *} ms (other work: ${d#* } / ${l#* } / ${p#* } ms)" >&2
    echo "${d% *} ${l% *} ${p% *}" >>"$WORK/rounds"
    r=$((r + 1))
done

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
d=$(cut -d' ' -f1 "$WORK/rounds" | median)
l=$(cut -d' ' -f2 "$WORK/rounds" | median)
p=$(cut -d' ' -f3 "$WORK/rounds" | median)
awk -v n="$COUNT" -v d="$d" -v l="$l" -v p="$p" -v c="$CPUS" -v r="$ROUNDS" 'BEGIN {
    printf "files: %d, rounds: %d, processors: %d\n", n, r, c
    printf "durivo (probe queue):      %6.0f ms  %5.1f files/s  %.2fx the loop\n", d, n * 1000 / d, l / d
    printf "shell loop:                %6.0f ms  %5.1f files/s\n", l, n * 1000 / l
    printf "two shell loops (ceiling): %6.0f ms  %5.1f files/s  %.2fx the loop\n", p, n * 1000 / p, l / p
}'
