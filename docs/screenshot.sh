#!/usr/bin/env bash
# Takes docs/screenshot.png: the program's window as first shown, on an X
# server of its own, grabbed with ImageMagick. Builds the qt preset first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/desktop.sh

scripts/build-preset.sh --quiet qt MouseOverTest
work=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill $pid 2>/dev/null; rm -rf "$work"; desktop_stop' EXIT
desktop_start
XDG_RUNTIME_DIR=$work build/qt/app/MouseOverTest &
pid=$!
# The screen is black until the window is drawn; there is no window manager,
# so the window is all that is not black.
for _ in $(seq 100); do
    import -window root "$work/screen.png"
    if [[ $(convert "$work/screen.png" -format '%[fx:maxima.r]' info:) != 0 ]]; then
        sleep 0.5 # let the first paint finish
        import -window root "$work/screen.png"
        convert "$work/screen.png" -trim +repage docs/screenshot.png
        echo "wrote docs/screenshot.png"
        exit 0
    fi
    sleep 0.1
done
echo "screenshot: the window did not appear" >&2
exit 1
