#!/bin/bash
# Batch over SSH benchmark: 24 short clips converted by `durivo-cli convert --hosts` over two logins of this
# machine ("1/:" and a second local account through a private sshd on loopback, one slot each, ssh
# connections reused) against the same batch run locally by `durivo-cli convert --processes 2`. Rounds
# alternate hosts / local; medians. Figures: the wall time ratio hosts/local, and the overhead per file:
# the extra wall time over the local batch, per file a slot handled ((hosts - local) / (clips / 2)).
# The sources are in a 0700 folder of root's, so the second account's files really travel.
# Usage (as root; makes the account "durivoworker" when missing): bench/cluster.sh [rounds] [clip seconds] [clips]
# Needs a built ./build (durivo-cli, program_folder) and parallel, rsync, openssh-server, openssh-client.
set -eu
cd "$(dirname "$0")/.."
ROUNDS=${1:-3}
SECONDS_PER_CLIP=${2:-6}
COUNT=${3:-24}
PROFILE=${PROFILE:-"Preview Quick MPEG-4 AVI"}
ROOT=$(pwd)
PROG=${PROG:-$ROOT/build/bin}
CLI=$PROG/durivo-cli
FFMPEG=$PROG/FFmpeg/ffmpeg
[ -x "$CLI" ] && [ -x "$FFMPEG" ] || { echo "build first: cmake --build build --target durivo-cli program_folder" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "run as root (the second account and its sshd)" >&2; exit 1; }

. "$ROOT/bench/common.sh"
bench_workspace "$COUNT" "$SECONDS_PER_CLIP"
chmod 700 "$WORK"
SSHD=$(mktemp -d /tmp/dvb.XXXXXX)
trap '"$ROOT/tests/fixtures/sshworker.sh" stop "$SSHD"; rm -rf "$SSHD" "$WORK"' EXIT
"$ROOT/tests/fixtures/sshworker.sh" start "$SSHD" >/dev/null
export PARALLEL_SSH="ssh -F $SSHD/ssh_config" DURIVO_REMOTE_CLI=$CLI
printf '1/:\n1/worker1\n' >"$WORK/hosts"
# The outputs straight into the output folder (no sub-folder named after the sources' one).
printf '[Options]\r\nFolderStruct=1\r\n' >"$XDG_DATA_HOME/Durivo/info.dat"

# Runs durivo-cli convert with "$@" into a fresh $WORK/out; sets RUN_WALL (ms) and RUN_JSON.
convert() {
    rm -rf "$WORK/out" && mkdir -p "$WORK/out"
    t0=$(now_ms)
    "$CLI" convert --json --profile "$PROFILE" --output "$WORK/out" "$@" "$MEDIA" >"$WORK/run.json" 2>"$WORK/run.err" \
        || { echo "durivo-cli failed:" >&2; tail -5 "$WORK/run.json" "$WORK/run.err" >&2; exit 1; }
    t1=$(now_ms)
    RUN_WALL=$((t1 - t0))
    done=$(grep -c '"event":"done"' "$WORK/run.json")
    [ "$done" -eq "$COUNT" ] || { echo "only $done of $COUNT converted" >&2; exit 1; }
}

: >"$WORK/hosts_ms"
: >"$WORK/local_ms"
: >"$WORK/ratio"
: >"$WORK/overhead"
: >"$WORK/worker_share"
r=1
while [ "$r" -le "$ROUNDS" ]; do
    convert --hosts "$WORK/hosts"
    h_wall=$RUN_WALL
    worker=$(grep -c '"machine":"durivoworker@' "$WORK/run.json" || true)
    convert --processes 2
    l_wall=$RUN_WALL
    echo "$h_wall" >>"$WORK/hosts_ms"
    echo "$l_wall" >>"$WORK/local_ms"
    echo "$worker" >>"$WORK/worker_share"
    awk -v a="$h_wall" -v b="$l_wall" 'BEGIN {printf "%.3f\n", a / b}' >>"$WORK/ratio"
    awk -v a="$h_wall" -v b="$l_wall" -v n="$COUNT" 'BEGIN {printf "%.0f\n", (a - b) / (n / 2)}' >>"$WORK/overhead"
    echo "round $r: --hosts wall ${h_wall} ms (${worker} of $COUNT files on the second account)," \
         "local --processes 2 wall ${l_wall} ms" >&2
    r=$((r + 1))
done
echo "clips: $COUNT x ${SECONDS_PER_CLIP} s 320x240 mpeg4+aac, profile \"$PROFILE\", 1/: + 1/worker1 against 2 local processes, $ROUNDS rounds"
echo "median wall ms: --hosts $(median <"$WORK/hosts_ms"), local $(median <"$WORK/local_ms")"
echo "median wall ratio hosts/local: $(median <"$WORK/ratio") (target <= 1.10)"
echo "median overhead per file a slot handled: $(median <"$WORK/overhead") ms; files on the second account: $(median <"$WORK/worker_share")"
