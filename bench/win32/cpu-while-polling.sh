#!/usr/bin/env bash
# CPU time of the Windows program while it polls with the pointer resting on
# a control, under Wine on an X server of its own: the program's process and
# the wineserver together must stay at or below 1% of one core.
# Also shown: the wineserver's time over as long before the program starts,
# which Wine's own services (its HID bus driver above all) cost.
# Usage: bench/win32/cpu-while-polling.sh [SECONDS]   (default 30, at least 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/desktop.sh

seconds=${1:-30}
((seconds >= 5)) || { echo "measure for 5 seconds or more" >&2; exit 2; }

scripts/build-preset.sh --quiet qt mouseover_xtest
scripts/build-preset.sh --quiet win32 MouseOverTest mouseover_win32_probe
xtest=build/qt/tests/desktops/mouseover_xtest
program_exe=build/win32/app/MouseOverTest.exe
probe=build/win32/tests/win32/mouseover_win32_probe.exe
program=
trap '[[ -z $program ]] || kill $program 2>/dev/null || true; desktop_stop' EXIT
desktop_start
wine_prefix_start

# utime + stime of one process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

wineserver_pid() {
    local p
    for p in /proc/[0-9]*; do
        [[ $(cat "$p/comm" 2>/dev/null) == wineserver* ]] || continue
        tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            { echo "${p#/proc/}"; return; }
    done
}

server=$(wineserver_pid)
[[ -n $server ]] || { echo "no wineserver found for the prefix" >&2; exit 1; }
baseline_before=$(ticks "$server")
sleep "$seconds"
baseline=$(($(ticks "$server") - baseline_before))

wine "$program_exe" </dev/null >/dev/null 2>&1 &
program=$!

read -r x y < <(wine "$probe" places </dev/null | tr -d '\r' | awk '$1 == "Command1" { print $2, $3 }')
"$xtest" click "$x" "$y"
wine "$probe" log 1 20 </dev/null | grep -q "MouseOver: Command1" ||
    { echo "polling did not start" >&2; exit 1; }
sleep 1

hz=$(getconf CLK_TCK)
program_before=$(ticks "$program")
server_before=$(ticks "$server")
start=$(date +%s%N)
sleep "$seconds"
program_after=$(ticks "$program")
server_after=$(ticks "$server")
elapsed=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { print (b - a) / 1e9 }')

wine "$probe" close </dev/null
wait "$program" || true

awk -v hz="$hz" -v t="$elapsed" -v p=$((program_after - program_before)) \
    -v s=$((server_after - server_before)) -v b="$baseline" 'BEGIN {
    printf "polling, pointer resting on Command1, %.1f s:\n", t
    printf "  MouseOverTest.exe  %5.2f%% of one core (%d ticks of 1/%d s)\n", 100 * p / hz / t, p, hz
    printf "  wineserver         %5.2f%% of one core (%d ticks)\n", 100 * s / hz / t, s
    printf "  together           %5.2f%% of one core (limit 1%%)\n", 100 * (p + s) / hz / t
    printf "  (wineserver before the program started: %.2f%%, %d ticks)\n", 100 * b / hz / t, b
    exit (100 * (p + s) / hz / t > 1.0)
}'
