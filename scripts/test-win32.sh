#!/usr/bin/env bash
# Cross-builds everything for 32-bit Windows into build/win32 and runs the
# tests under Wine on a private Xvfb. Needs the packages of scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/win32
mkdir -p "$build"
cmake -S . -B "$build" --toolchain cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)"

# The pointer is moved from Linux: Wine follows the X pointer.
mkdir -p "$build/host"
cc -O2 -Wall -Wextra -Wpedantic -o "$build/host/xtest_pointer" tests/win32/xtest_pointer.c -lXtst -lX11

scripts/with-xvfb.sh scripts/win32-run-tests.sh "$build" "$build/host/xtest_pointer"
