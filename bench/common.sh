# Helpers sourced by the benchmark scripts; WORK must name the script's scratch folder (bench_workspace
# makes one).

now_ms() { date +%s%3N; }
# Processor time of the ended children of this shell, ms: "times" must run in this shell, not in a
# command substitution, so it writes a file that children_ms reads.
snap_times() { times >"$WORK/times"; }
children_ms() {
    awk 'NR == 2 {split($1, u, "m"); split($2, s, "m"); printf "%d\n", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1000}' "$WORK/times"
}
value() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# Runs the commands of an exported script (its first line the interpreter line), $2 at a time; sets X_WALL
# and X_CPU (ms of wall and of the commands' processor time).
run_script_xargs() {
    snap_times
    xc0=$(children_ms)
    xt0=$(now_ms)
    tail -n +2 "$1" | xargs -d '\n' -n 1 -P "$2" sh -c >/dev/null 2>&1
    xt1=$(now_ms)
    snap_times
    X_WALL=$((xt1 - xt0))
    X_CPU=$(( $(children_ms) - xc0 ))
}

# $1 clips of $2 seconds (320x240 MPEG-4 + AAC in Matroska, each with its own tone) into $MEDIA, made by
# $FFMPEG; their paths, one a line, into $WORK/list.txt. With $3, the first clip lasts $3 seconds.
make_clips() {
    mkdir -p "$MEDIA"
    : >"$WORK/list.txt"
    i=0
    while [ $i -lt "$1" ]; do
        name=$(printf '%s/clip%02d.mkv' "$MEDIA" $i)
        length=$2
        [ $i -eq 0 ] && [ -n "${3:-}" ] && length=$3
        "$FFMPEG" -nostdin -hide_banner -v error -y \
            -f lavfi -i "testsrc=size=320x240:rate=25:duration=$length" \
            -f lavfi -i "sine=frequency=$((300 + i)):sample_rate=44100:duration=$length" \
            -c:v mpeg4 -q:v 4 -c:a aac -b:a 96k "$name"
        echo "$name" >>"$WORK/list.txt"
        i=$((i + 1))
    done
}

# The scratch folder $WORK (removed on exit) with $1 clips of $2 seconds in $MEDIA (the first $3 seconds when
# given), and a private home in it: settings, logs, scripts and temporary files of the runs stay there.
# $FFMPEG makes the clips.
bench_workspace() {
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
    MEDIA=$WORK/media
    make_clips "$1" "$2" "${3:-}"
    export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/data XDG_CONFIG_HOME=$WORK/home/config TMPDIR=$WORK/home/tmp
    mkdir -p "$TMPDIR" "$XDG_DATA_HOME/Durivo"
}
