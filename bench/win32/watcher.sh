#!/usr/bin/env bash
# Win32HoverWatcher under Wine, on an X server of its own: wake-ups and CPU at
# rest against a bare program idle in its loop, and the time from a pointer
# arrival to the entered callback against a bare program that tracks the
# control itself, and the program's CPU through a sweep of 1,000 moves a
# second against the same window with no watcher
# (bench/win32/watcher_bench.cpp). With --against REV, the
# same benchmark built from that commit (in build/against/) runs first, on
# the same desktop, so that both are measured in one run.
# Usage: bench/win32/watcher.sh [--against REV] [SECONDS [ARRIVALS [SWEEP [ROUNDS]]]]
#        (default 20 a rest case, 100, 5 s a sweep, 3)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/desktop.sh

against=
if [[ ${1:-} == --against ]]; then
    [[ $# -ge 2 ]] || { echo "usage: $0 [--against REV] [SECONDS [ARRIVALS [SWEEP [ROUNDS]]]]" >&2; exit 2; }
    against=$(git rev-parse --verify "$2^{commit}")
    shift 2
fi
[[ $# -le 4 && ${1:-1} =~ ^[1-9][0-9]*$ && ${2:-1} =~ ^[1-9][0-9]*$ &&
    ${3:-1} =~ ^[1-9][0-9]*$ && ${4:-1} =~ ^[1-9][0-9]*$ ]] ||
    { echo "usage: $0 [--against REV] [SECONDS [ARRIVALS [SWEEP [ROUNDS]]]]" >&2; exit 2; }

bench=build/win32/bench/win32/mouseover_win32_watcher_bench.exe
scripts/build-preset.sh --quiet win32 mouseover_win32_watcher_bench
if [[ -n $against ]]; then
    # Its own sources, its own build: the working tree is left alone.
    tree=build/against/$against
    if [[ ! -f $tree/CMakeLists.txt ]]; then
        rm -rf "$tree"
        mkdir -p "$tree"
        git archive "$against" | tar -x -C "$tree"
    fi
    "$tree/scripts/build-preset.sh" --quiet win32 mouseover_win32_watcher_bench
fi
trap desktop_stop EXIT
desktop_start
wine_prefix_start
if [[ -n $against ]]; then
    echo "-- $(git log -1 --format='%h %s' "$against" | cut -c1-72)"
    wine "$tree/$bench" "$@" </dev/null | tr -d '\r'
    echo "-- this tree"
fi
wine "$bench" "$@" </dev/null | tr -d '\r'
