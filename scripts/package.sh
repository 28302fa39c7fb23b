#!/usr/bin/env bash
# Builds every package into build/packages: the Debian packages of the
# program and of the development files, and the Windows zips of the program
# and of the development files, 32- and 64-bit.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh test
out=build/packages
rm -rf "$out"
mkdir -p "$out"
for preset in deb win32-zip win64-zip; do
    scripts/build-preset.sh --quiet "$preset"
    rm -rf "build/$preset/packages"
    cpack --preset "$preset" >"build/$preset.package.log" 2>&1 ||
        { cat "build/$preset.package.log"; exit 1; }
    cp "build/$preset/packages/"*.{deb,zip} "$out/" 2>/dev/null || true
done
ls -l "$out"
