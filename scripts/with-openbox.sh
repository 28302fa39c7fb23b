#!/usr/bin/env bash
# Runs a command on the X display in DISPLAY under openbox, a reparenting
# window manager started for it and ended with it.
set -euo pipefail

home=$(mktemp -d "${TMPDIR:-/tmp}/mouseover-openbox.XXXXXX")
# Config and cache folders of its own, so nothing of the user's is read or written.
XDG_CONFIG_HOME=$home XDG_CACHE_HOME=$home openbox --sm-disable >"$home/log" 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true; wait $wm 2>/dev/null || true; rm -rf "$home"' EXIT

# It manages the screen once the root window names its check window, and
# that window (not one left by an earlier manager) names itself.
managing() {
    local id
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [[ -n $id ]] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "# $id\$"
}
for _ in $(seq 200); do
    managing && break
    kill -0 $wm 2>/dev/null || { echo "with-openbox: openbox ended: $(cat "$home/log")" >&2; exit 1; }
    sleep 0.05
done
managing || { echo "with-openbox: openbox did not take the screen" >&2; exit 1; }
"$@"
