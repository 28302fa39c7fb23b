#!/usr/bin/env bash
# One log line appended to the event log under Wine, on an X server of its
# own: the program's append beside the same line sent to a bare EDIT control,
# at 100, 10,000 and 100,000 lines, with and without the repaint that follows
# (bench/win32/log_append_bench.cpp).
# Usage: bench/win32/log-append.sh [APPENDS]   (per case, default 200)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/desktop.sh

[[ $# -eq 0 || ($# -eq 1 && $1 =~ ^[1-9][0-9]*$) ]] || { echo "usage: $0 [APPENDS]" >&2; exit 2; }

scripts/build-preset.sh --quiet win32 mouseover_win32_log_append_bench
trap desktop_stop EXIT
desktop_start
wine_prefix_start
wine build/win32/bench/win32/mouseover_win32_log_append_bench.exe "$@" </dev/null | tr -d '\r'
