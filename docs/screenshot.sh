#!/usr/bin/env bash
# Takes docs/screenshot.png: the program's window as first shown, on a private
# Xvfb, grabbed with ImageMagick. Usage: docs/screenshot.sh [PROGRAM]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/qt/app/MouseOverTest}
out=$here/screenshot.png

if [[ ${MOUSEOVER_SCREENSHOT_INNER:-} != 1 ]]; then
    MOUSEOVER_SCREENSHOT_INNER=1 exec "$here/../scripts/with-xvfb.sh" "$0" "$program"
fi

work=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill $pid 2>/dev/null; rm -rf "$work"' EXIT
XDG_RUNTIME_DIR=$work "$program" &
pid=$!
# The screen is black until the window is drawn; there is no window manager,
# so the window is all that is not black.
for _ in $(seq 100); do
    import -window root "$work/screen.png"
    if [[ $(convert "$work/screen.png" -format '%[fx:maxima.r]' info:) != 0 ]]; then
        sleep 0.5  # let the first paint finish
        import -window root "$work/screen.png"
        convert "$work/screen.png" -trim +repage "$out"
        echo "wrote $out"
        exit 0
    fi
    sleep 0.1
done
echo "screenshot: the window did not appear" >&2
exit 1
