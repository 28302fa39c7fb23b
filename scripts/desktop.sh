# Sourced by the scripts that run a program on a desktop of their own: the
# Windows tests and benchmarks under Wine, and the screenshot. Sourcing it
# only defines these functions:
#   desktop_start              an X server of its own (Xvfb), in DISPLAY
#   window_manager_start/stop  openbox on it, a reparenting window manager
#   wine_prefix_start [ARCH]   a fresh Wine prefix, in WINEPREFIX, booted; ARCH
#                              win32 (the default) or win64
#   desktop_stop               ends whatever the others started, and removes
#                              their files
# A caller that starts anything sets its own trap, e.g. trap desktop_stop EXIT.
# (The Qt tests and benchmarks start their own X servers from C++ and need
# none of this.) Needs the packages of scripts/setup.sh.

desktop_stop() {
    if [[ -n ${desktop_prefix:-} ]]; then
        wineserver -k </dev/null >/dev/null 2>&1 || true
        # The server writes the registry back as it ends; let it finish first.
        timeout 60 wineserver -w </dev/null >/dev/null 2>&1 || true
        # Debian's Wine names, in the prefix, the folder of the temporary
        # folder's where its server kept its socket, and leaves that behind.
        local server
        server=$(cat "$desktop_prefix/wineserver" 2>/dev/null || true)
        [[ ! $server =~ ^wine-[A-Za-z0-9]+$ ]] || rm -rf "${TMPDIR:-/tmp}/$server"
        rm -rf "$desktop_prefix"
        desktop_prefix=
    fi
    window_manager_stop
    if [[ -n ${desktop_xvfb:-} ]]; then
        kill "$desktop_xvfb" 2>/dev/null || true
        wait "$desktop_xvfb" 2>/dev/null || true
        desktop_xvfb=
    fi
    if [[ -n ${desktop_home:-} ]]; then
        rm -rf "$desktop_home"
        desktop_home=
    fi
}

desktop_start() {
    local fd number
    # The server names its display once it takes connections: no guessing at
    # free numbers, which parallel runs could race for.
    exec {fd}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
    desktop_xvfb=$!
    if ! read -r -t 30 -u "$fd" number || [[ -z $number ]]; then
        echo "desktop: Xvfb did not start" >&2
        return 1
    fi
    exec {fd}<&-
    export DISPLAY=":$number"
    # For the end of ./test, which checks that its own servers took their
    # files with them (tests/desktops/private_xvfb.cpp records them the same way).
    if [[ -n ${MOUSEOVER_TEST_X_SERVERS:-} ]]; then
        echo "$number $desktop_xvfb $(date +%s%N)" >>"$MOUSEOVER_TEST_X_SERVERS" || return 1
    fi
    desktop_home=$(mktemp -d "${TMPDIR:-/tmp}/mouseover-desktop.XXXXXX")
}

# Managing once the root window names its check window, and that window (not
# one left by an earlier manager) names itself.
window_manager_managing() {
    local id
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [[ -n $id ]] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "# $id\$"
}

window_manager_start() {
    # Config and cache folders of its own: nothing of the user's is read or written.
    XDG_CONFIG_HOME=$desktop_home XDG_CACHE_HOME=$desktop_home openbox --sm-disable \
        >"$desktop_home/openbox.log" 2>&1 &
    desktop_openbox=$!
    local _
    for _ in $(seq 200); do
        window_manager_managing && return 0
        if ! kill -0 "$desktop_openbox" 2>/dev/null; then
            echo "desktop: openbox ended: $(cat "$desktop_home/openbox.log")" >&2
            return 1
        fi
        sleep 0.05
    done
    echo "desktop: openbox did not take the screen" >&2
    return 1
}

window_manager_stop() {
    [[ -n ${desktop_openbox:-} ]] || return 0
    kill "$desktop_openbox" 2>/dev/null || true
    wait "$desktop_openbox" 2>/dev/null || true
    desktop_openbox=
}

wine_prefix_start() {
    export WINEARCH=${1:-win32}
    export WINEDEBUG=-all
    # No Mono or Gecko: nothing here needs them, and their installers would ask.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    desktop_prefix=$(mktemp -d "${TMPDIR:-/tmp}/mouseover-wine.XXXXXX")
    export WINEPREFIX=$desktop_prefix
    # Debian 13's Wine aborts as it starts whenever TMPDIR is set ("free():
    # invalid pointer"): Wine, and what starts it from here on, run without.
    unset TMPDIR
    # One wineserver for every program that follows, so that only the first
    # boot, which takes a while in a new prefix, pays for Wine's services.
    wineserver --persistent </dev/null >/dev/null 2>&1 || true
    if ! timeout 600 wineboot --init </dev/null >/dev/null 2>&1; then
        echo "desktop: wineboot failed" >&2
        return 1
    fi
    # Wine's own fonts (fonts-wine), Tahoma among them, as Windows has them:
    # this Wine leaves them out of a new prefix and substitutes others.
    local font
    for font in /usr/share/wine/fonts/*; do
        [[ -e $font ]] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    done
    return 0
}
