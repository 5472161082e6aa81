#!/bin/bash
# Builds the Debian package with CPack from the build folder and checks its name, version,
# dependencies and contents, and that lintian finds nothing to complain about.
#
#   check_deb.sh <build folder> <package folder> <desktop id> <version>
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=$1
out=$2
id=$3
version=$4

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$out/cpack.log")"
debs=("$out"/quirevane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one quirevane_*.deb in $out"
deb=${debs[0]}
[ "$(basename "$deb")" = "quirevane_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "unexpected package file name $(basename "$deb")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quirevane ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version is '$(field Version)'"

# Every dependency apt must pull in on a clean machine: the tool, the page renderer, the
# fallback font and the Qt 5 libraries the program links.
depends=$(field Depends)
for needed in qpdf poppler-utils fonts-open-sans libqt5core5a libqt5gui5 libqt5widgets5; do
    [[ ", $depends," =~ ,\ $needed[\ ,] ]] || fail "Depends lacks $needed: $depends"
done

contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/quirevane "./usr/share/applications/$id.desktop" \
    "./usr/share/metainfo/$id.metainfo.xml" "./usr/share/icons/hicolor/48x48/apps/$id.png" \
    ./usr/share/man/man1/quirevane.1.gz ./usr/share/doc/quirevane/changelog.gz; do
    grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done
# Files belong to root in the package, whoever built it.
if grep -v ' root/root ' <<<"$contents"; then
    fail "files above are not owned by root/root"
fi

# Debian's own package checker: no error and no warning. Its exit status counts, and so
# does any E: or W: line, should a lintian version not know --fail-on.
command -v lintian >/dev/null || fail "lintian is not installed (make setup installs it)"
report=$(lintian --fail-on error,warning --no-tag-display-limit "$deb" 2>&1) ||
    fail "lintian rejects the package: $report"
if grep -E '^[EW]: ' <<<"$report"; then
    fail "lintian reports the errors or warnings above"
fi

# The newest changelog entry is the version being packaged.
newest=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/quirevane/changelog.gz |
    gzip -dc | head -n 1)
[[ $newest == "quirevane ($version) "* ]] ||
    fail "newest changelog entry is '$newest', the package is $version"
echo "built $(basename "$deb"): Depends: $depends"
