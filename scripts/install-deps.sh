#!/bin/sh
# Installs the Debian packages Durivo needs to build, run and test. Quiet and quick when all are present.
# Usage: install-deps.sh [GROUP...]
set -eu

PKGS="build-essential cmake pkg-config
qt6-base-dev qt6-base-dev-tools libqt6dbus6 libqt6network6 qt6-qpa-plugins
libgl-dev libxkbcommon-dev
libzip-dev libfontconfig-dev libmediainfo0v5
ffmpeg libavformat-dev libavcodec-dev libavutil-dev
mplayer mencoder imagemagick yt-dlp dvdauthor
fontconfig fonts-dejavu-core appstream desktop-file-utils
xvfb xauth x11-utils dbus-daemon openssl"

# Optional groups named as arguments: "fuzz" adds clang's libFuzzer for scripts/fuzz.sh; "test" adds the batch
# engines the tests start on this machine (GNU parallel over SSH, a one-node Slurm with munge).
for group in "$@"; do
    case "$group" in
        fuzz) PKGS="$PKGS clang-14 libclang-rt-14-dev python3" ;;
        test) PKGS="$PKGS parallel rsync openssh-server openssh-client slurmctld slurmd slurm-client munge" ;;
        *) echo "install-deps.sh: unknown package group $group" >&2; exit 2 ;;
    esac
done

missing=""
for p in $PKGS; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
