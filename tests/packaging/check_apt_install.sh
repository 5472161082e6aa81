#!/bin/bash
# Installs the package built by check_deb.sh with apt, as a user would, starts the
# installed program offscreen with a fresh home folder and checks that it creates its
# output folders and keeps running until it is stopped. Removes the package afterwards.
# Needs root or passwordless sudo; reports itself skipped otherwise.
#
#   check_apt_install.sh <package folder> <work folder> <version>
set -euo pipefail
source "$(dirname "$0")/common.sh"

packages=$1
work=$2
version=$3
# How long the program may take to come up on a slow, busy machine.
readonly START_LIMIT_SECONDS=120

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
else
    echo "SKIPPED: installing a package needs root or passwordless sudo"
    exit $SKIP
fi

debs=("$packages"/quirevane_*.deb)
[ -f "${debs[0]}" ] || fail "no package in $packages; check_deb.sh makes it"
deb=$(realpath "${debs[0]}")

rm -rf "$work"
mkdir -p "$work/home"
home=$work/home
program_pid=

# One install at a time on this machine, also across build folders and work trees.
# The lock file is readable by everyone, so runs as root and through sudo share it.
lock=/tmp/quirevane-apt-install-test.lock
(umask 0 && : >>"$lock") 2>/dev/null || true
exec 9<"$lock"
flock -w 900 9 || fail "another packaging test holds the install lock"

if dpkg-query -W -f='${Status}' quirevane 2>/dev/null | grep -q ' installed$'; then
    echo "SKIPPED: quirevane is installed on this machine already; the test leaves it alone"
    exit $SKIP
fi

apt_get() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"; }

cleanup()
{
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill -KILL "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    apt_get remove -y -q quirevane >"$work/remove.log" 2>&1 ||
        echo "could not remove quirevane again: $(cat "$work/remove.log")" >&2
}
trap cleanup EXIT

# Recommended packages stay out: the test shows the hard dependencies are enough, and
# leaves no more behind than the package needs.
apt_get install -y -q --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
    fail "apt-get install failed: $(cat "$work/install.log")"
[ "$(dpkg-query -W -f='${Version}' quirevane)" = "$version" ] ||
    fail "dpkg does not list quirevane $version as installed"
[ "$(dpkg-query -S /usr/bin/quirevane | cut -d : -f 1)" = quirevane ] ||
    fail "/usr/bin/quirevane does not come from the package"

# The program is started by name, the way the desktop entry starts it.
# It does not inherit the lock, which must end with this script. A runtime folder of its
# own keeps it from handing over to a window that another program of this user has open.
runtime="$work/runtime"
mkdir -m 700 "$runtime"
(cd "$work" && exec env HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen quirevane >"$work/program.log" 2>&1 9<&-) &
program_pid=$!

folders_ready()
{
    [ -d "$home/Quirevane/PDFMerger" ] && [ -d "$home/Quirevane/PDFSplitter" ]
}

for ((tick = 0; tick < START_LIMIT_SECONDS * 10; ++tick)); do
    kill -0 "$program_pid" 2>/dev/null || break
    folders_ready && break
    sleep 0.1
done

if ! kill -0 "$program_pid" 2>/dev/null; then
    status=0
    wait "$program_pid" || status=$?
    program_pid=
    fail "the installed program ended by itself with status $status: $(cat "$work/program.log")"
fi
folders_ready || fail "the program did not create ~/Quirevane/PDFMerger and PDFSplitter"
# A program that only creates its folders and then falls over must not pass: give the
# event loop time to run, then it must still be there to be stopped.
sleep 2
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after creating its folders: $(cat "$work/program.log")"
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=
# 128 + SIGTERM: it was still running and ended by the signal.
[ "$status" -eq 143 ] || fail "the program did not end by the stop signal (status $status)"
# The dependencies bring the tool along; a missing qpdf is reported at start-up.
if grep -q 'Failed to init dll or executable' "$work/program.log"; then
    fail "the installed program did not find its tool: $(cat "$work/program.log")"
fi
echo "installed quirevane $version with apt; it created its folders and ran until stopped"
