#!/usr/bin/env bash
# The Windows build's tests under Wine, on an X server of their own: the unit
# tests, the Win32 backend's tests on real windows, and the end-to-end tests
# (the hover scenarios of tests/scenarios/hover.txt, the keyboard, the window's
# facts, the names a screen reader says) under openbox and on the bare X
# server, and the Win32 example built against the installed package. Builds
# the preset first, and the Linux program that plays the end-to-end tests
# (tests/wine) in the qt preset. Needs the packages of scripts/setup.sh.
#
# Usage: scripts/test-win32.sh [win32|win64]            (default win32)
#        scripts/test-win32.sh win32|win64 --program DIR
# The second runs the typical scenario alone, on the program in DIR, as its
# zip unpacks it, in a fresh Wine prefix.
set -uo pipefail
cd "$(dirname "$0")/.."

preset=${1:-win32}
[[ $preset == win32 || $preset == win64 ]] || { echo "usage: $0 [win32|win64] [--program DIR]" >&2; exit 2; }
program=()
if [[ ${2:-} == --program ]]; then
    [[ -f ${3:-}/MouseOverTest.exe ]] || { echo "no MouseOverTest.exe in '${3:-}'" >&2; exit 2; }
    program=(--program "$(realpath "$3")/MouseOverTest.exe")
fi

scripts/build-preset.sh qt mouseover_wine_runner || exit 1
scripts/build-preset.sh "$preset" || exit 1
build=$PWD/build/$preset
runner=(build/qt/tests/wine/mouseover_wine_runner "${program[@]}" "$build")

source scripts/desktop.sh
trap desktop_stop EXIT
desktop_start && wine_prefix_start "$preset" || exit 1
# Keeps Wine's desktop up from one test to the next; Wine's end ends it.
wine "$build/tests/win32/mouseover_win32_probe.exe" hold </dev/null >/dev/null 2>&1 &

if [[ ${#program[@]} -gt 0 ]]; then
    echo "-- the program as its zip unpacks it, in $3"
    "${runner[@]}" TypicalRunLogsEveryControlWithAWindowAndNoLabel
    exit
fi
status=0
echo "-- unit tests"
ctest --test-dir "$build" --output-on-failure -LE display -j"$(nproc)" --repeat until-pass:2 </dev/null ||
    status=1
# Under a window manager Wine lets a window go at once; with none it waits
# some 2 s for one to answer, in every test that closes a window.
window_manager_start || exit 1
echo "-- Win32 backend tests under openbox (one at a time: they share the pointer and the focus)"
# Wine now and then fails to start a program at all ("ShellExecuteEx failed"),
# more often on a loaded machine; a second try tells that from a failing test.
ctest --test-dir "$build" --output-on-failure -L display --repeat until-pass:2 </dev/null || status=1
echo "-- end-to-end tests under openbox"
"${runner[@]}" hover keyboard facts names example || status=1
window_manager_stop
echo "-- end-to-end tests on the bare X server"
"${runner[@]}" hover keyboard facts names || status=1
exit $status
