#!/bin/sh
# Installs what is missing, then configures and builds Durivo into ./build (program folder: build/bin).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
mkdir -p build
# Warnings are errors here (and so in CI): nothing lands that warns.
if [ ! -f build/CMakeCache.txt ] || ! grep -q '^DURIVO_WERROR:BOOL=ON$' build/CMakeCache.txt; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDURIVO_WERROR=ON > build/configure.log 2>&1 \
        || { cat build/configure.log; exit 1; }
fi
cmake --build build -j"$(nproc)" > build/build.log 2>&1 || { tail -n 60 build/build.log; exit 1; }
