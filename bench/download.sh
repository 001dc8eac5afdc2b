#!/bin/sh
# One download through Durivo's download run against the same yt-dlp download run bare, alternating,
# from the loopback video site of the tests. Prints the median wall times and their ratio.
# Usage: bench/download.sh [runs]   (from the source folder, after a build into ./build)
set -eu
runs=${1:-9}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
python3 "$src/tests/fixtures/videosite.py" "$work/media" > "$work/port" &
server=$!
while ! grep -q PORT "$work/port" 2>/dev/null; do sleep 0.2; done
link="http://127.0.0.1:$(cut -d' ' -f2 "$work/port")/watch/vid001"
ms() { echo $(( $(date +%s%N) / 1000000 )); }
: > "$work/durivo"; : > "$work/bare"
i=0
while [ "$i" -lt "$runs" ]; do
    rm -rf "$work/a" "$work/b"; mkdir -p "$work/a" "$work/b"
    t=$(ms); "$src/build/bench/bench_download_bench" "$link" 137 "$work/a" "$src/build/bin"; echo $(( $(ms) - t )) >> "$work/durivo"
    t=$(ms); yt-dlp --ignore-config --newline --no-playlist -c --no-overwrites -f 137 -o "$work/b/Downloaded/bench.%(ext)s" -- "$link" >/dev/null 2>&1
    echo $(( $(ms) - t )) >> "$work/bare"
    cmp -s "$work/a/Downloaded/bench.mp4" "$work/b/Downloaded/bench.mp4" || { echo "outputs differ" >&2; exit 1; }
    i=$((i + 1))
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
d=$(median "$work/durivo"); b=$(median "$work/bare")
echo "durivo ${d} ms, bare yt-dlp ${b} ms, ratio $(echo "scale=3; $d / $b" | bc)"
