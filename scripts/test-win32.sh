#!/usr/bin/env bash
# The Windows build's tests under Wine, on an X server of their own: the unit
# tests, the Win32 backend's tests on real windows, the end-to-end scenarios,
# under openbox and on the bare X server, and the Win32 example built against
# the installed package. Builds the preset first. Needs the packages of
# scripts/setup.sh.
#
# Usage: scripts/test-win32.sh [win32|win64]            (default win32)
#        scripts/test-win32.sh win32|win64 --program DIR
# The second runs the typical scenario alone, on the program in DIR, as its
# zip unpacks it, in a fresh Wine prefix.
#
# In the end-to-end scenarios the X pointer is moved and clicked and keys are
# pressed through XTest; Wine turns that into the Windows cursor, clicks and
# keys, and a probe reads back, from outside the program, the event log from
# the real control and the focus from the window system.
#
# Each hover scenario is a table of steps, "ACTION PLACE | NEW LOG LINES", the
# lines separated by ";". After each step the whole log must be exactly the
# lines so far, each ended by CR LF; a step without lines must stay quiet for
# a while. "close | exits": the close box, then the program must end, status 0.
#
# The keyboard scenario's steps are "ACTION | FOCUS | LOG TEXT": after the
# action ("key" and XTest key names, or a pointer action) the focus must be on
# that control and the log's whole text must be exactly that ("\r\n" a line
# end).
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/desktop.sh

preset=${1:-win32}
[[ $preset == win32 || $preset == win64 ]] || { echo "usage: $0 [win32|win64] [--program DIR]" >&2; exit 2; }
unpacked=
if [[ ${2:-} == --program ]]; then
    [[ -f ${3:-}/MouseOverTest.exe ]] || { echo "no MouseOverTest.exe in '${3:-}'" >&2; exit 2; }
    unpacked=$(realpath "$3")
fi

windows_build "$preset" || exit 1
program=${unpacked:-$windows_build_dir/app}/MouseOverTest.exe
probe=$windows_build_dir/tests/win32/mouseover_win32_probe.exe
pointer=$xtest

work=$(mktemp -d)
program_pid=
end_program() {
    if [[ -n $program_pid ]]; then
        kill "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
        program_pid=
    fi
}
cleanup() {
    end_program
    rm -rf "$work"
    desktop_stop
}
trap cleanup EXIT

# Long enough for several polling passes, so a stray event would show.
quiet_seconds=1
exit_deadline_seconds=30

typical_run=(
    "click Command1   | MouseOver: Command1"
    "move Label1      | MouseExit: Command1"
    "move Label2      |"
    "move background  |"
    "move Text1       | MouseOver: Text1"
    "move Check1      | MouseExit: Text1; MouseOver: Check1"
    "move Picture1    | MouseExit: Check1; MouseOver: Picture1"
    "move background  | MouseExit: Picture1"
    "move txtEventLog | MouseOver: txtEventLog"
    "move Command2    | MouseExit: txtEventLog; MouseOver: Command2"
    "click Command2   |"
    "move Text1       |"
    "close            | exits"
)

start_twice_stop_once=(
    "click Command2   |"
    "click Command1   | MouseOver: Command1"
    "click Command1   | MouseOver: Command1"
    "move Command2    | MouseExit: Command1; MouseOver: Command2"
    "click Command2   |"
    "move Text1       |"
    "move Command1    |"
    "click Command1   | MouseOver: Command1"
    "move Text1       | MouseExit: Command1; MouseOver: Text1"
    "close            | exits"
)

close_while_polling=(
    "click Command1   | MouseOver: Command1"
    "move Picture1    | MouseExit: Command1; MouseOver: Picture1"
    "close            | exits"
)

close_while_idle=(
    "close            | exits"
)

# Round the tab order forwards, then backwards, then typing in the log, where
# Escape, as in any text box, does nothing (above all, it closes nothing). With
# no window manager the X server gives the keys to the window under the
# pointer, hence the first move.
keyboard=(
    "move background   | Command1    |"
    "key Tab           | Command2    |"
    "key Tab           | txtEventLog |"
    "key Tab           | Text1       |"
    "key Tab           | Check1      |"
    "key Tab           | Picture1    |"
    "key Tab           | Command1    |"
    "key shift+Tab     | Picture1    |"
    "key shift+Tab     | Check1      |"
    "key shift+Tab     | Text1       |"
    "key shift+Tab     | txtEventLog |"
    "key shift+Tab     | Command2    |"
    "key shift+Tab     | Command1    |"
    "click txtEventLog | txtEventLog |"
    "key h i Return    | txtEventLog | hi\r\n"
    "key Escape        | txtEventLog | hi\r\n"
    "key Tab           | Text1       | hi\r\n"
    "key Escape        | Text1       | hi\r\n"
    "key shift+Tab     | txtEventLog | hi\r\n"
    "key o k           | txtEventLog | hi\r\nok"
    "click Text1       | Text1       | hi\r\nok"
    "close             | exits"
)

declare -A at
expected=()

fail() {
    echo "FAIL [$scenario] $*" >&2
    return 1
}

start_program() {
    wine "$program" </dev/null >"$work/program.out" 2>&1 &
    program_pid=$!
    wine "$probe" places </dev/null >"$work/places" 2>"$work/probe.err" ||
        fail "the window did not open: $(cat "$work/probe.err" "$work/program.out")" || return 1
    at=()
    while read -r name x y; do at[$name]="$x $y"; done < <(tr -d '\r' <"$work/places")
    expected=()
}

wait_for_exit() {
    local waited=0
    while kill -0 "$program_pid" 2>/dev/null; do
        if ((waited >= exit_deadline_seconds * 10)); then
            fail "the program did not end after the window was closed"
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    local status=0
    wait "$program_pid" || status=$?
    program_pid=
    [[ $status -eq 0 ]] || fail "the program ended with status $status"
}

# The log, once it has as many lines as $work/expected or the time is up,
# must be exactly that file.
compare_log() {
    local step=$1 seconds=$2 lines
    lines=$(grep -c $'\r$' "$work/expected")
    wine "$probe" log "$lines" "$seconds" </dev/null >"$work/actual" 2>"$work/probe.err" ||
        fail "after '$step': cannot read the log: $(cat "$work/probe.err")" || return 1
    if ! cmp -s "$work/expected" "$work/actual"; then
        fail "after '$step' the log is not as expected (cat -A):"
        diff <(cat -A "$work/expected") <(cat -A "$work/actual") | sed 's/^/    /' >&2
        return 1
    fi
}

check_log() {
    printf '%s\r\n' "${expected[@]}" >"$work/expected"
    [[ ${#expected[@]} -gt 0 ]] || : >"$work/expected"
    compare_log "$1" 20
}

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

# Does what a step's ACTION says; "close" also waits for the program to end.
act() {
    local verb rest
    read -r verb rest <<<"$1"
    case $verb in
    move | click)
        [[ -n ${at[$rest]:-} ]] || { fail "no place called '$rest'"; return 1; }
        # shellcheck disable=SC2086 # "x y"
        "$pointer" "$verb" ${at[$rest]} || { fail "cannot move the pointer"; return 1; }
        ;;
    key)
        # shellcheck disable=SC2086 # one key name a word
        "$pointer" key $rest || { fail "cannot press '$rest'"; return 1; }
        ;;
    close)
        wine "$probe" close </dev/null || { fail "cannot close the window"; return 1; }
        wait_for_exit
        ;;
    *)
        fail "unknown action '$1'"
        return 1
        ;;
    esac
}

run_step() {
    local step=$1
    local action=${step%%|*} lines=${step#*|}
    act "$action" || return 1
    [[ $(trim "$action") == close ]] && return

    local added=0 line
    IFS=';' read -ra new <<<"$lines"
    for line in "${new[@]}"; do
        line=$(trim "$line")
        [[ -n $line ]] && expected+=("$line") && added=1
    done
    ((added)) || sleep "$quiet_seconds"
    check_log "$step"
}

# run_scenario TABLE [STEP_RUNNER]: the program started afresh, then each step
# of the table run by STEP_RUNNER (run_step, or run_keyboard_step).
run_scenario() {
    scenario=$1
    local -n steps=$1
    local runner=${2:-run_step}
    start_program || return 1
    local step
    for step in "${steps[@]}"; do
        "$runner" "$step" || return 1
    done
    echo "ok   [$scenario]"
}

run_keyboard_step() {
    local step=$1 action focus text
    IFS='|' read -r action focus text <<<"$step"
    action=$(trim "$action")
    focus=$(trim "$focus")
    text=$(trim "$text")
    act "$action" || return 1
    [[ $action == close ]] && return

    local focused
    focused=$(wine "$probe" focus "$focus" 10 </dev/null 2>"$work/probe.err" | tr -d '\r') ||
        fail "after '$action': cannot read the focus: $(cat "$work/probe.err")" || return 1
    [[ $focused == "$focus" ]] ||
        fail "after '$action' the focus is on $focused, not on $focus" || return 1

    printf '%b' "$text" >"$work/expected"
    compare_log "$action" 10
}

caption=" Detect Form MouseOver and MouseExit events"
client_size=433x512 # at 96 DPI
# The manifest's compatibility GUIDs: Windows Vista, 7, 8, 8.1, and 10 and 11.
# It declares the system DPI awareness the window is laid out for, and no
# dependency: Common Controls 6 would change the controls' looks and sizes.
supported_os="{e2011457-1546-43c5-a5fe-008deee3d3f0} {35138b9a-5d96-4fbd-8e2d-a2440225f93a}\
 {4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38} {1f676c76-80e1-4239-95bb-83d0f6d0da78}\
 {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"

window_facts() {
    scenario=window_facts
    start_program || return 1
    local exe
    exe="Z:$(realpath "$program" | tr / '\\')"
    wine "$probe" facts "$exe" </dev/null | tr -d '\r' >"$work/facts"
    cat >"$work/expected-facts" <<FACTS
caption "$caption"
client $client_size
centred yes
version 1.0.0.0 "1.00" product 1.0.0.0 "1.00"
CompanyName "The MouseOver authors"
FileDescription "MouseOver demonstration window"
LegalCopyright "Copyright (c) 2026 The MouseOver authors. MIT licence."
ProductName "MouseOver"
manifest supportedOS $supported_os
manifest dpiAware true dpiAwareness system
manifest dependencies none
icon 32x32/1-bit 32x32/4-bit 16x16/4-bit
FACTS
    if ! diff "$work/expected-facts" "$work/facts" >&2; then
        fail "the window or the program's resources are not as expected"
        return 1
    fi
    # The X window that bears the caption, the client window inside the
    # window manager's frame if there is one, is the very client area that
    # Windows programs see, so the pointer lands where they expect it.
    local x y geometry
    read -r x y <<<"${at[client]}"
    geometry=$(xwininfo -name "$caption" 2>&1 | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF }
        END { print w "x" h "+" x "+" y }')
    [[ $geometry == "$client_size+$x+$y" ]] ||
        fail "the X window is at $geometry, the client area at $client_size+$x+$y" || return 1
    run_step "close | exits" || return 1
    echo "ok   [$scenario]"
}

end_to_end() {
    local failed=0 scenario
    for scenario in typical_run start_twice_stop_once close_while_polling close_while_idle; do
        run_scenario "$scenario" || failed=1
        end_program
    done
    run_scenario keyboard run_keyboard_step || failed=1
    end_program
    window_facts || failed=1
    end_program
    return $failed
}

# The example, built against the package as this build installs it, on a
# pointer path over its controls (one inside a group box, which like the label
# the hit test sees through), its status line read back after each step:
# "PLACE | STATUS".
example_path=(
    "greetButton  | greetButton"
    "optionsGroup | nothing"
    "loudCheck    | loudCheck"
    "hintLabel    | nothing"
    "nameEdit     | nameEdit"
    "background   | nothing"
)
# Where the example puts them, in its client area's pixels.
declare -A example_at=([greetButton]="80 25" [nameEdit]="80 65" [optionsGroup]="240 100"
    [loudCheck]="240 55" [hintLabel]="80 105" [background]="80 150")
example_caption="MouseOver Win32 example"
example_status_id=106

installed_example() {
    scenario=installed_example
    local prefix=$work/prefix example=$work/example
    cmake --install "$windows_build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 &&
        cmake -S examples/win32 -B "$example" --toolchain "$PWD/cmake/mingw-$processor.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >"$work/example.log" 2>&1 &&
        cmake --build "$example" >>"$work/example.log" 2>&1 ||
        { fail "the example does not build against the installed package:"; cat "$work/install.log" "$work/example.log" >&2; return 1; }
    wine "$example/mouseover-win32-example.exe" </dev/null >"$work/program.out" 2>&1 &
    program_pid=$!
    local origin ox oy x y step place status shown
    origin=$(wine "$probe" origin "$example_caption" </dev/null | tr -d '\r') ||
        { fail "the example's window did not open"; return 1; }
    read -r ox oy <<<"$origin"
    for step in "${example_path[@]}"; do
        place=$(trim "${step%%|*}")
        status="Under the pointer: $(trim "${step#*|}")"
        read -r x y <<<"${example_at[$place]}"
        "$pointer" move $((ox + x)) $((oy + y)) || { fail "cannot move the pointer"; return 1; }
        shown=$(wine "$probe" text "$example_caption" "$example_status_id" "$status" 10 </dev/null |
            tr -d '\r')
        [[ $shown == "$status" ]] || { fail "over $place the status line says '$shown'"; return 1; }
    done
    wine "$probe" close-window "$example_caption" </dev/null || { fail "cannot close the example"; return 1; }
    wait_for_exit || return 1
    echo "ok   [$scenario]"
}

if [[ $preset == win64 ]]; then processor=x86_64; else processor=i686; fi
desktop_start && wine_prefix_start "$preset" || exit 1
# Keeps Wine's desktop up from one test to the next; Wine's end ends it.
wine "$probe" hold </dev/null >/dev/null 2>&1 &

status=0
if [[ -n $unpacked ]]; then
    echo "-- the program as its zip unpacks it, in $unpacked"
    run_scenario typical_run || status=1
    exit $status
fi
echo "-- unit tests"
ctest --test-dir "$windows_build_dir" --output-on-failure -LE display -j"$(nproc)" </dev/null ||
    status=1
# Under a window manager Wine lets a window go at once; with none it waits
# some 2 s for one to answer, in every test that closes a window.
window_manager_start || exit 1
echo "-- Win32 backend tests under openbox (one at a time: they share the pointer and the focus)"
ctest --test-dir "$windows_build_dir" --output-on-failure -L display </dev/null || status=1
echo "-- end-to-end tests under openbox"
end_to_end || status=1
installed_example || status=1
end_program
window_manager_stop
echo "-- end-to-end tests on the bare X server"
end_to_end || status=1
exit $status
