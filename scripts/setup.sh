#!/bin/sh
# Installs the Debian packages the program and its tests need, when missing.
# Runs apt-get as root directly, otherwise through sudo.
set -e

PACKAGES="build-essential cmake pkg-config qtbase5-dev qtbase5-dev-tools qpdf poppler-utils fonts-open-sans"
PACKAGES="$PACKAGES xvfb xauth imagemagick clang libclang-rt-14-dev clang-format"
# Building the Debian package, checking it with lintian, checking the installed desktop
# files and the manual page.
PACKAGES="$PACKAGES dpkg-dev file desktop-file-utils appstream lintian man-db"

missing=""
for pkg in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

echo "Installing:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
