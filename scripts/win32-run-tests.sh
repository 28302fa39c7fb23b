#!/usr/bin/env bash
# Runs the Windows build's tests under Wine against the X display in DISPLAY:
# the unit tests, the Win32 backend's tests on real windows, then the
# end-to-end tests. Usage: scripts/win32-run-tests.sh BUILD_DIR XTEST_POINTER
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
pointer=$2

source scripts/win32-prefix.sh
# Keeps Wine's desktop up from one test to the next; the prefix's cleanup ends it.
wine "$build/tests/win32/mouseover_win32_probe.exe" hold </dev/null >/dev/null 2>&1 &

echo "-- unit tests"
ctest --test-dir "$build" --output-on-failure -LE display -j"$(nproc)" </dev/null
echo "-- Win32 backend tests (one at a time: they share the pointer and the focus)"
ctest --test-dir "$build" --output-on-failure -L display </dev/null
echo "-- end-to-end tests"
tests/win32/e2e.sh "$build/app/MouseOverTest.exe" "$build/tests/win32/mouseover_win32_probe.exe" \
    "$pointer"
