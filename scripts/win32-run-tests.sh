#!/usr/bin/env bash
# Runs the Windows build's tests under Wine against the X display in DISPLAY:
# the unit tests, the Win32 backend's tests on real windows, then the
# end-to-end tests, under openbox and on the bare X server.
# Usage: scripts/win32-run-tests.sh BUILD_DIR XTEST_POINTER
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
pointer=$2

source scripts/win32-prefix.sh
# Keeps Wine's desktop up from one test to the next; the prefix's cleanup ends it.
wine "$build/tests/win32/mouseover_win32_probe.exe" hold </dev/null >/dev/null 2>&1 &

echo "-- unit tests"
ctest --test-dir "$build" --output-on-failure -LE display -j"$(nproc)" </dev/null
# Under a window manager Wine lets a window go at once; with none it waits
# some 2 s for one to answer, in every test that closes a window.
echo "-- Win32 backend tests under openbox (one at a time: they share the pointer and the focus)"
scripts/with-openbox.sh ctest --test-dir "$build" --output-on-failure -L display </dev/null

e2e=(tests/win32/e2e.sh "$build/app/MouseOverTest.exe"
    "$build/tests/win32/mouseover_win32_probe.exe" "$pointer")
status=0
echo "-- end-to-end tests under openbox"
scripts/with-openbox.sh "${e2e[@]}" || status=1
echo "-- end-to-end tests on the bare X server"
"${e2e[@]}" || status=1
exit $status
