#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and
# this machine lacks. Usage: scripts/setup.sh [run|test]
set -euo pipefail

want=${1:-test}

# The Qt backend asks the X server itself (libxcb1-dev); qt6-wayland runs Qt
# on Wayland.
run_packages=(cmake g++ make pkgconf qt6-base-dev qt6-wayland libxcb1-dev libx11-dev
    libfontconfig-dev)
# libclang-rt-dev follows the default clang, whatever the release; llvm brings
# llvm-symbolizer, which names the functions in sanitizer reports; debootstrap
# and git are for scripts/test-debian.sh; sway and mutter (with a session
# bus of dbus's) are the tests' Wayland compositors, and libwayland-dev their
# client (with wayland-scanner, for the virtual pointer's protocol);
# at-spi2-core, python3-gi and gir1.2-atspi-2.0 let the tests read the demo
# window's accessible tree through AT-SPI, as a screen reader does; doxygen
# makes the API reference the development packages carry, which links to
# libjs-jquery's jQuery; libxi-dev is for the watcher benchmark's bare
# XInput2 client.
test_packages=("${run_packages[@]}" libwayland-dev libgtest-dev googletest libbenchmark-dev clang-format
    clang libclang-rt-dev llvm libxtst-dev libxi-dev xvfb xauth imagemagick openbox x11-utils
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 fonts-wine desktop-file-utils appstream
    lintian dpkg-dev file xclip zip unzip debootstrap git sway mutter dbus
    at-spi2-core python3-gi gir1.2-atspi-2.0 doxygen libjs-jquery)
i386_packages=(wine32:i386)

packages=("${run_packages[@]}")
if [[ $want == test ]]; then
    packages=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
need_i386=false
if [[ $want == test ]]; then
    for p in "${i386_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            { missing+=("$p"); need_i386=true; }
    done
fi
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
    sudo=()
elif command -v sudo >/dev/null; then
    sudo=(sudo)
else
    echo "setup: missing Debian packages (${missing[*]}); run as root or install sudo" >&2
    exit 1
fi
if ! command -v apt-get >/dev/null; then
    echo "setup: missing packages (${missing[*]}) and no apt-get to install them with" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}" >&2
log=$(mktemp -t mouseover-setup.XXXXXX)
{
    if $need_i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${sudo[@]}" dpkg --add-architecture i386
    fi
    "${sudo[@]}" apt-get update -qq &&
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${missing[@]}"
} >"$log" 2>&1 || {
    echo "setup: installing ${missing[*]} failed; see $log" >&2
    tail -n 20 "$log" >&2
    exit 1
}
rm -f "$log"
