#!/usr/bin/env bash
# Win32HoverWatcher under Wine, on an X server of its own: wake-ups and CPU at
# rest against a bare program idle in its loop, and the time from a pointer
# arrival to the entered callback against a bare program that tracks the
# control itself (bench/win32/watcher_bench.cpp).
# Usage: bench/win32/watcher.sh [SECONDS [ARRIVALS]]   (default 20 a rest case, 100)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/desktop.sh

[[ $# -le 2 && ${1:-1} =~ ^[1-9][0-9]*$ && ${2:-1} =~ ^[1-9][0-9]*$ ]] ||
    { echo "usage: $0 [SECONDS [ARRIVALS]]" >&2; exit 2; }

scripts/build-preset.sh --quiet win32 mouseover_win32_watcher_bench
trap desktop_stop EXIT
desktop_start
wine_prefix_start
wine build/win32/bench/win32/mouseover_win32_watcher_bench.exe "$@" </dev/null | tr -d '\r'
