#!/bin/sh
# AV1 and VP9 conversions: `bench/cli.sh` with the built-in "AV1 + Opus WEBM" and "VP9 + Opus WEBM" profiles,
# durivo-cli (probe, plan, the batch's processes, the output check) against the very commands it exported,
# run bare by `xargs -P 2`. Then the hardware encoder check: `durivo-cli encoders` timed once with an empty
# cache (a trial per encoder where a device exists) and once cached; the program's start does not run it.
# Usage: bench/formats.sh [rounds] [clip seconds] [clips]
set -eu
cd "$(dirname "$0")/.."
ROUNDS=${1:-3}
SECONDS_PER_CLIP=${2:-3}
COUNT=${3:-8}
for profile in "AV1 + Opus WEBM" "VP9 + Opus WEBM"; do
    echo "== $profile"
    PROFILE="$profile" sh bench/cli.sh "$ROUNDS" "$SECONDS_PER_CLIP" "$COUNT"
done

CLI=${PROG:-$(pwd)/build/bin}/durivo-cli
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
for pass in "empty cache" "cached"; do
    t0=$(date +%s%3N)
    HOME=$HOME_DIR XDG_DATA_HOME=$HOME_DIR/share "$CLI" encoders >/dev/null
    t1=$(date +%s%3N)
    echo "durivo-cli encoders, $pass: $((t1 - t0)) ms"
done
