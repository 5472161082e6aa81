#!/bin/bash
# Installs the build into a staging folder, as a distribution's packaging does, and checks
# that every file a desktop needs is in its standard place and passes the freedesktop
# validators.
#
#   check_install.sh <build folder> <staging folder> <desktop id> <version>
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=$1
stage=$2
id=$3
version=$4

rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$stage.log" ||
    fail "cmake --install failed: $(cat "$stage.log")"
usr=$stage/usr
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml

check_file_list()
{
    local expected=(bin/quirevane "share/applications/$id.desktop"
                    "share/metainfo/$id.metainfo.xml" share/doc/quirevane/copyright
                    share/doc/quirevane/changelog.gz share/man/man1/quirevane.1.gz)
    local side
    for side in $ICON_SIDES; do
        expected+=("share/icons/hicolor/${side}x${side}/apps/$id.png")
    done
    # Nothing else: no test programs, static libraries or headers end up on users' disks.
    diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$usr" && find . -type f -printf '%P\n' | sort) ||
        fail "installed files differ from the expected list (< expected, > installed)"
    [ -x "$usr/bin/quirevane" ] || fail "bin/quirevane is not executable"
}

check_desktop_entry()
{
    local report
    report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
    # Hints and warnings do not change the exit code; they count as failures here.
    [ -z "$report" ] || fail "desktop-file-validate: $report"
    grep -qx 'Exec=quirevane %F' "$desktop" || fail "the entry does not start the installed program with the files"
    grep -qx 'MimeType=application/pdf;' "$desktop" || fail "the entry does not open PDF files"
    grep -qx 'Actions=merge;split;' "$desktop" || fail "the entry lacks its merge and split actions"
    grep -qx 'Exec=quirevane --merge %F' "$desktop" || fail "the merge action does not open the merge page"
    grep -qx 'Exec=quirevane --split %f' "$desktop" || fail "the split action does not open the split page"
    grep -qx "Icon=$id" "$desktop" || fail "the entry does not name the themed icon $id"
}

check_metainfo()
{
    appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli rejects $metainfo"
    # The tree check also finds the desktop entry the component launches.
    appstreamcli validate-tree --no-net --strict "$stage" || fail "appstreamcli rejects the installed tree"
    grep -q "<id>$id</id>" "$metainfo" || fail "the component id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $id.desktop"
    grep -q '<binary>quirevane</binary>' "$metainfo" || fail "the metainfo does not provide the binary"
    grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no default screenshot"
    # The newest release (the first listed) must be the version being installed.
    local newest
    newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d '"' -f 2)
    [ "$newest" = "$version" ] || fail "newest release in the metainfo is '$newest', the build is $version"
}

check_manual_page()
{
    local page=$usr/share/man/man1/quirevane.1.gz report
    gzip -t "$page" || fail "$page is not a gzip file"
    # groff's warnings (bad requests, lines it cannot fit) count as failures.
    report=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot show $page"
    [ -z "$report" ] || fail "man warns about $page: $report"
    gzip -dc "$page" | grep -q "^\.TH QUIREVANE 1 .*\"Quirevane $version\"" ||
        fail "the manual page does not name version $version"
}

check_icons()
{
    local side icon kind
    for side in $ICON_SIDES; do
        icon=$usr/share/icons/hicolor/${side}x${side}/apps/$id.png
        kind=$(file -b "$icon")
        # The theme folder promises the size; a desktop scales or rejects a mismatch.
        [[ $kind == "PNG image data, $side x $side, 8-bit/color RGBA,"* ]] ||
            fail "$icon is not a ${side}x${side} RGBA PNG: $kind"
    done
}

check_file_list
check_desktop_entry
check_metainfo
check_manual_page
check_icons
echo "installed files are complete and valid"
