#!/usr/bin/env bash
# Configures a preset, its log in build/PRESET.configure.log (shown only if it
# fails), and builds it, or only the targets given. With --quiet the build's
# output goes to build/PRESET.build.log, shown only if it fails.
# Usage: scripts/build-preset.sh [--quiet] PRESET [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

quiet=false
if [[ ${1:-} == --quiet ]]; then
    quiet=true
    shift
fi
[[ $# -ge 1 ]] || { echo "usage: $0 [--quiet] PRESET [TARGET...]" >&2; exit 2; }
preset=$1
shift

mkdir -p build
# Steps that run at once may ask for the same preset: one builds it at a time.
exec {lock}>"build/$preset.lock"
flock "$lock"
log=build/$preset.configure.log
cmake --preset "$preset" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
build=(cmake --build --preset "$preset" -j"$(nproc)" ${1:+--target "$@"})
if $quiet; then
    log=build/$preset.build.log
    "${build[@]}" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
else
    "${build[@]}"
fi
