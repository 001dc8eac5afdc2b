#!/bin/sh
# Installs what is missing, then configures and builds Durivo into ./build (program folder: build/bin).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
mkdir -p build
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > build/configure.log 2>&1 \
        || { cat build/configure.log; exit 1; }
fi
# DURIVO_WERROR=ON in the environment turns warnings into errors (scripts/test.sh sets it).
if [ -n "${DURIVO_WERROR:-}" ]; then
    cmake build -DDURIVO_WERROR="$DURIVO_WERROR" >> build/configure.log 2>&1 || { cat build/configure.log; exit 1; }
fi
cmake --build build -j"$(nproc)" > build/build.log 2>&1 || { tail -n 60 build/build.log; exit 1; }
