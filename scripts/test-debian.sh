#!/usr/bin/env bash
# Runs ./test in a fresh minimal Debian of the release given, from a clean
# clone of this repository's HEAD, and then installs there the program's
# Debian package as this machine builds it (scripts/package.sh) and runs it.
# Usage: scripts/test-debian.sh [OPTION...] [SUITE [STEP...]]
#   SUITE            the release (default trixie)
#   STEP             ./test's steps (default all of them)
#   --keep DIR       the chroot in DIR, made only if missing and kept after;
#                    the clone in it is brought to HEAD, its build/ kept
#   --fresh          the minimal system bootstrapped anew, not taken from
#                    the cache (/var/cache/mouseover/debian, up to a day old)
#   --deb FILE       this package of the program instead of a fresh build
#   --deb-later FILE the same, made meanwhile by the caller: waited for,
#                    unless FILE.missing comes instead
#   --no-host-deb    leave the installed package out
# Needs root (it asks sudo otherwise) and the packages of scripts/setup.sh.
# Every mount is made in a mount namespace of the script's own, so none can
# touch the host's; all are undone, and the chroot removed, however it ends.

debian_script=$(realpath "${BASH_SOURCE[0]}")
debian_repo=$(dirname "$(dirname "$debian_script")")
debian_mirror=http://deb.debian.org/debian
debian_cache=/var/cache/mouseover/debian
debian_clone=/root/mouseover
debian_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

debian_usage() {
    sed -n '5,15s/^# \{0,1\}//p' "$debian_script" >&2
    exit 2
}

debian_seconds() { date +%s; }

# Each phase's time and verdict, for the summary at the end.
debian_note() {
    printf '%-18s %6s s  %s\n' "$1" "$2" "$3" >>"$debian_times"
    printf '\n== test-debian: %s: %s s, %s\n' "$1" "$2" "$3"
}

# A phase in a shell of its own, where errexit holds whoever calls it; in the
# background, so that a signal's trap runs at once, and in a process group of
# its own, which the trap ends.
debian_running=
debian_phase() {
    local name=$1 start rc=0
    shift
    printf '\n== test-debian: %s\n' "$name"
    start=$(debian_seconds)
    setsid bash -c 'set -euo pipefail; source "$1"; shift; "$@"' test-debian "$debian_script" "$@" &
    debian_running=$!
    wait "$!" || rc=$?
    debian_running=
    if ((rc == 0)); then
        debian_note "$name" "$(($(debian_seconds) - start))" ok
    else
        debian_note "$name" "$(($(debian_seconds) - start))" "failed ($rc)"
    fi
    return "$rc"
}

# A command inside the chroot, in the clone, with an environment of its own
# rather than the caller's, and no locale, as a fresh system has none: what
# the tests promise of the program's output holds there too. Signals as a
# foreground command would have them.
debian_in() {
    env --default-signal=INT,QUIT chroot "$debian_dir" /usr/bin/env -i HOME=/root \
        PATH="$debian_path" TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive \
        /bin/bash -c 'cd "$0" && "$@"' "$debian_clone" "$@"
}

debian_mounts=()
debian_mount() {
    local target=$debian_dir$1
    shift
    mount "$@" "$target"
    debian_mounts+=("$target")
}

debian_mount_all() {
    debian_mount /proc -t proc proc
    debian_mount /sys -t sysfs -o ro,nosuid,nodev,noexec sysfs
    # Only the device nodes: a bind of the host's /dev itself, without what is
    # mounted under it, and never propagating back.
    debian_mount /dev --bind /dev
    mount --make-rslave "$debian_dir/dev"
    debian_mount /dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts
    debian_mount /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
    debian_mount /tmp -t tmpfs -o mode=1777,nosuid,nodev tmpfs
    rm -f "$debian_dir/etc/resolv.conf"
    touch "$debian_dir/etc/resolv.conf"
    debian_mount /etc/resolv.conf --bind -o ro /etc/resolv.conf
}

# In the chroot's namespace, as the script ends or is stopped: the processes
# left in it (all of them started here) end first, or their folders would
# keep the mounts busy.
debian_unmount_all() {
    trap '' INT TERM
    local pid i
    if [[ -d $debian_dir/proc/self ]]; then
        for pid in $(ls "$debian_dir/proc"); do
            if [[ $pid =~ ^[0-9]+$ && $pid -ne 1 && $pid -ne $BASHPID ]]; then
                kill -KILL "$pid" 2>/dev/null || true
            fi
        done
    fi
    for ((i = ${#debian_mounts[@]} - 1; i >= 0; i--)); do
        umount -R "${debian_mounts[i]}" 2>/dev/null || umount -R -l "${debian_mounts[i]}" ||
            echo "test-debian: could not unmount ${debian_mounts[i]}" >&2
    done
    debian_mounts=()
    return 0
}

# The archive's index of the suite as it is now, for the cache's freshness.
debian_archive_index() {
    local file sum
    file=$(mktemp)
    if /usr/lib/apt/apt-helper download-file "$debian_mirror/dists/$debian_suite/InRelease" "$file" \
        >/dev/null 2>&1; then
        sum=$(sha256sum <"$file")
    fi
    rm -f "$file"
    [[ -n ${sum:-} ]] && echo "${sum%% *}"
}

# The minimal system that debootstrap makes, kept in the cache between runs
# while it is fresh: made within the last day, by this debootstrap, from the
# same mirror and from the archive's index as it still is. With --fresh it
# is made anew. Runs at once take turns at the cache.
debian_bootstrap() {
    local tree=$debian_cache/$debian_suite stamp=$debian_cache/$debian_suite.stamp
    local log=$debian_dir.debootstrap.log lock index want
    mkdir -p "$debian_cache"
    exec {lock}>"$debian_cache/$debian_suite.lock"
    flock "$lock"
    index=$(debian_archive_index) || index="unknown index"
    want="$debian_mirror $(dpkg-query -W -f='${Version}' debootstrap) $index"
    if $debian_fresh || [[ $index == "unknown index" || ! -d $tree ]] ||
        [[ -z $(find "$stamp" -mmin -1440 2>/dev/null) || $(cat "$stamp") != "$want" ]]; then
        echo "debootstrap: $debian_suite from $debian_mirror, into $tree"
        rm -rf "$tree" "$stamp" "$tree.new"
        if ! debootstrap --variant=minbase "$debian_suite" "$tree.new" "$debian_mirror" >"$log" 2>&1; then
            tail -n 30 "$log" >&2
            return 1
        fi
        rm -f "$log"
        # No service starts inside: packages' maintainer scripts ask this first.
        printf '#!/bin/sh\nexit 101\n' >"$tree.new/usr/sbin/policy-rc.d"
        chmod 755 "$tree.new/usr/sbin/policy-rc.d"
        mv "$tree.new" "$tree"
        echo "$want" >"$stamp"
    else
        echo "$debian_suite's minimal system of $(date -r "$stamp" '+%F %R') from $tree"
    fi
    cp -a "$tree/." "$debian_dir/"
    touch "$debian_dir/.mouseover-bootstrapped"
}

debian_clone_head() {
    local dest=$debian_dir$debian_clone
    # Through sudo the repository belongs to someone else, which git checks.
    local git=(git -c safe.directory='*')
    if [[ -d $dest/.git ]]; then
        "${git[@]}" -C "$dest" fetch --quiet "$debian_repo" HEAD
        "${git[@]}" -C "$dest" checkout --quiet --force --detach "$debian_head"
        "${git[@]}" -C "$dest" clean --quiet -fdx -e /build/
    else
        rm -rf "$dest"
        "${git[@]}" clone --quiet --no-local --no-checkout "$debian_repo" "$dest"
        "${git[@]}" -C "$dest" checkout --quiet --detach "$debian_head"
    fi
    echo "$(git -C "$dest" log -1 --format='%h %s' | cut -c1-100)"
}

# The package built on this machine, installed in the chroot through apt-get,
# started by the chroot's own end-to-end test, and purged: it asks for no
# exact Qt, so the package of one Debian release runs on the other.
debian_host_deb() {
    local deb=/tmp/${debian_deb##*/} tests=build/qt/tests/qt/mouseover_qt_tests
    cp "$debian_deb" "$debian_dir$deb"
    chmod 644 "$debian_dir$deb"
    echo "$(dpkg-deb -f "$debian_deb" Package Version Depends | tr '\n' ' ')"
    if dpkg-deb -f "$debian_deb" Depends | grep -q 'qt6-base[a-z-]*-abi'; then
        echo "test-debian: the package depends on one exact Qt" >&2
        return 1
    fi
    echo "against: $(debian_in dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' \
        'libqt6core6*' 'libqt6gui6*' 'libqt6widgets6*' | sed -n 's/^ii  *//p' | tr '\n' ' ')"
    if ! debian_in test -x "$tests"; then
        echo "building the chroot's own $tests"
        debian_in bash -c 'cmake --preset qt >/dev/null && cmake --build --preset qt -j"$(nproc)" \
            --target mouseover_qt_tests >/dev/null'
    fi
    debian_in scripts/deb-check.sh "$deb" -- env MOUSEOVER_PROGRAM_UNDER_TEST=/usr/bin/MouseOverTest \
        "$tests" --gtest_filter='Program.LogsAPointerPathThatCanBeCopied'
    echo "$debian_suite installs, runs and purges the package built on this machine"
}

# Pid 1 of its own pid and mount namespaces, so that nothing it starts can
# outlive it and no mount it makes is seen outside. The network is the host's,
# and with it the abstract socket names X servers listen on: every X server
# of the tests, here and on the host, takes a free display with -displayfd.
debian_session() {
    trap debian_unmount_all EXIT
    trap 'exit 143' TERM
    local failed=0
    if [[ ! -e $debian_dir/.mouseover-bootstrapped ]]; then
        debian_phase debootstrap debian_bootstrap || return 1
    fi
    debian_mount_all
    debian_phase clone debian_clone_head || return 1
    debian_phase setup debian_in scripts/setup.sh test || return 1
    # One ./test for every step: it runs some beside the others, and times
    # each.
    debian_phase steps debian_in ./test "${debian_steps[@]}" || failed=1
    if [[ -n $debian_deb ]]; then
        if [[ ! -e $debian_deb ]]; then
            local since
            since=$(debian_seconds)
            echo "test-debian: waiting for $debian_deb"
            while [[ ! -e $debian_deb && ! -e $debian_deb.missing ]]; do sleep 2; done
            echo "test-debian: waited $(($(debian_seconds) - since)) s for it"
        fi
        if [[ -e $debian_deb ]]; then
            debian_phase "host .deb" debian_host_deb || failed=1
        else
            echo "test-debian: no package of this machine's came" >&2
            failed=1
        fi
    fi
    return "$failed"
}

debian_main() {
    debian_suite=trixie
    debian_deb=
    debian_fresh=false
    local keep= host_deb=true
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null || { echo "test-debian: needs root, or sudo" >&2; exit 1; }
        exec sudo -- "$debian_script" "$@"
    fi
    while (($#)); do
        case $1 in
            --keep) keep=${2:?--keep needs a folder}; shift 2 ;;
            --deb) debian_deb=$(realpath -e "${2:?--deb needs a file}"); shift 2 ;;
            --deb-later) debian_deb=$(realpath -m "${2:?--deb-later needs a file}"); shift 2 ;;
            --no-host-deb) host_deb=false; shift ;;
            --fresh) debian_fresh=true; shift ;;
            -*) debian_usage ;;
            *) break ;;
        esac
    done
    (($# == 0)) || { debian_suite=$1; shift; }
    local steps=("$@")
    cd "$debian_repo"
    if ((${#steps[@]} == 0)); then
        # ./test's own list, whatever it holds, less the steps that are this
        # script's own.
        local step
        for step in $(sed -n 's/^all=(\(.*\))$/\1/p' test); do
            [[ $step == debian* ]] || steps+=("$step")
        done
        ((${#steps[@]} > 0)) || { echo "test-debian: no steps found in ./test" >&2; exit 1; }
    fi
    $host_deb || debian_deb=

    # Globals: the traps read them.
    debian_start=$(debian_seconds) debian_remove=false debian_session_pid=
    debian_times=$(mktemp)
    if [[ -n $keep ]]; then
        mkdir -p "$keep"
        debian_dir=$(realpath "$keep")
    else
        debian_dir=$(mktemp -d "${TMPDIR:-/tmp}/mouseover-$debian_suite.XXXXXX")
        # The chroot's root, as any system's: users other than root (the
        # Wayland tests' compositor runs as nobody) pass through it.
        chmod 0755 "$debian_dir"
        debian_remove=true
    fi
    debian_stop() {
        [[ -z $debian_running ]] || kill -TERM -- "-$debian_running" 2>/dev/null || true
        # The session's pid 1 undoes its mounts on TERM, and then ends.
        local child
        if [[ -n $debian_session_pid ]]; then
            child=$(cat "/proc/$debian_session_pid/task/$debian_session_pid/children" 2>/dev/null) || true
            [[ -z $child ]] || kill -TERM $child 2>/dev/null || true
            wait "$debian_session_pid" 2>/dev/null || true
        fi
        exit 130
    }
    debian_end() {
        trap - EXIT INT TERM HUP
        if $debian_remove; then
            # The mounts were never seen out here: from this folder nothing
            # but the chroot's own files can be reached.
            rm -rf --one-file-system "$debian_dir" "$debian_dir.debootstrap.log"
        fi
        printf '\n== test-debian: %s\n' "$debian_suite"
        sed 's/^/   /' "$debian_times"
        printf '   %-18s %6s s\n' total "$(($(debian_seconds) - debian_start))"
        rm -f "$debian_times"
    }
    trap debian_stop INT TERM HUP
    trap debian_end EXIT

    scripts/setup.sh test
    if $host_deb && [[ -z $debian_deb ]]; then
        # Built as whoever asked for the run, in their own tree.
        local as=()
        [[ -z ${SUDO_USER:-} || $SUDO_USER == root ]] || as=(sudo -u "$SUDO_USER")
        debian_phase "host package" "${as[@]}" scripts/package.sh
        debian_deb=$(realpath build/packages/mouseovertest_*_amd64.deb)
    fi
    debian_head=$(git -c safe.directory='*' rev-parse HEAD)
    if [[ -n $(git -c safe.directory='*' status --porcelain --untracked-files=no) ]]; then
        echo "test-debian: the chroot gets HEAD ($debian_head), not the changes beside it" >&2
    fi
    echo "test-debian: $debian_suite in $debian_dir, steps: ${steps[*]}"

    export debian_suite debian_dir debian_head debian_deb debian_times debian_fresh
    unshare --mount --propagation private --pid --fork --kill-child \
        bash -c 'set -euo pipefail; source "$1"; read -ra debian_steps <<<"$2"; debian_session' \
        test-debian "$debian_script" "${steps[*]}" &
    debian_session_pid=$!
    local rc=0
    wait "$debian_session_pid" || rc=$?
    exit "$rc"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    debian_main "$@"
fi
