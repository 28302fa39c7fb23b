#!/usr/bin/env bash
# Installs Debian packages through apt-get, runs a check while they are
# installed, purges them and fails if they left anything of theirs behind.
# Usage: scripts/deb-check.sh DEB... -- COMMAND [ARG...]
# Sourced, it only defines deb_check, which takes the same arguments and may
# be given a function of the caller's as COMMAND. Needs root, or sudo.

deb_check_as_root() {
    if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

deb_check_apt() {
    deb_check_as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@" >/dev/null
}

deb_check_installed() {
    dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^i'
}

deb_check() {
    local debs=() packages=() deb package
    while (($#)) && [[ $1 != -- ]]; do
        debs+=("$(realpath "$1")")
        shift
    done
    if [[ ${1:-} != -- || $# -lt 2 || ${#debs[@]} -eq 0 ]]; then
        echo "usage: deb_check DEB... -- COMMAND [ARG...]" >&2
        return 2
    fi
    shift
    for deb in "${debs[@]}"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done

    # One already installed goes first: apt-get would keep it rather than
    # take a file of the same version.
    local earlier=()
    for package in "${packages[@]}"; do
        if deb_check_installed "$package"; then earlier+=("$package"); fi
    done
    if ((${#earlier[@]} > 0)); then
        echo "deb-check: purging the ${earlier[*]} installed before"
        deb_check_apt purge "${earlier[@]}" || return 1
    fi
    deb_check_apt install --no-install-recommends "${debs[@]}" || return 1

    local status=0 unpacked file
    # What runs is these files, not another build of the same version.
    unpacked=$(mktemp -d)
    for deb in "${debs[@]}"; do
        dpkg-deb -x "$deb" "$unpacked" || status=1
    done
    while IFS= read -r -d '' file; do
        if ! cmp -s "$unpacked/$file" "/$file"; then
            echo "deb-check: /$file is not as the package holds it" >&2
            status=1
        fi
    done < <(cd "$unpacked" && find . -type f -printf '%P\0')
    rm -rf "$unpacked"

    # In the background, so that errexit still holds in a caller's function.
    if ((status == 0)); then
        "$@" &
        wait "$!" || status=$?
    fi

    local listed
    listed=$(dpkg -L "${packages[@]}") || status=1
    deb_check_apt purge "${packages[@]}" || return 1
    local path left=false
    while IFS= read -r path; do
        [[ -n $path && $path != /. && -e $path ]] || continue
        # A folder that stays must be another package's too.
        if [[ ! -d $path ]] || ! dpkg -S "$path" >/dev/null 2>&1; then
            echo "deb-check: left behind: $path" >&2
            left=true
        fi
    done <<<"$listed"
    if $left; then return 1; fi
    for package in "${packages[@]}"; do
        if deb_check_installed "$package"; then
            echo "deb-check: $package is still installed" >&2
            return 1
        fi
    done
    ((status == 0)) || return "$status"
    echo "deb-check: ${packages[*]} installed, checked and purged, nothing left behind"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    deb_check "$@"
fi
