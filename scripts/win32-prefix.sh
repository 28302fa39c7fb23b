# Sourced: gives this shell a fresh 32-bit Wine prefix in a temp dir, quiet
# and ready, and removes it (and its wineserver) when the shell exits.
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/mouseover-wine.XXXXXX")
export WINEPREFIX

win32_prefix_cleanup() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
    # The server writes the registry back as it ends; let it finish first.
    timeout 60 wineserver -w </dev/null >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
}
trap win32_prefix_cleanup EXIT

# One wineserver for every program that follows, so that only the first
# boot, which takes a while in a new prefix, pays for starting Wine's services.
wineserver --persistent </dev/null >/dev/null 2>&1 || true
if ! timeout 600 wineboot --init </dev/null >/dev/null 2>&1; then
    echo "win32-prefix: wineboot failed" >&2
    exit 1
fi
# Wine's own fonts (fonts-wine), Tahoma among them, as a Windows installation
# has them: this Wine leaves them out of a new prefix and substitutes others.
for font in /usr/share/wine/fonts/*; do
    [[ -e $font ]] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done
