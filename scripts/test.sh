#!/bin/sh
# Installs, builds and runs the whole test suite headless; ends with CTest's summary.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test
./scripts/build.sh
cd build
# A private X server for the tests that need a real window; the others use the offscreen platform.
exec xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j2 "$@"
