#!/bin/sh
# Installs, builds and starts Durivo; arguments go to the program (e.g. list.txt runasap).
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh
exec ./build/bin/durivo "$@"
