#!/bin/sh
# Fails when a C++ file of the repository differs from what clang-format makes of it with
# the repository's .clang-format. Debian 12's clang-format 14 is the reference: other
# versions break some lines differently.
#
#   scripts/check-format.sh          check, list the files that differ with their diff
#   scripts/check-format.sh --fix    format those files in place
set -eu
cd "$(dirname "$0")/.."

if command -v clang-format-14 >/dev/null 2>&1; then
    tool=clang-format-14
elif command -v clang-format >/dev/null 2>&1; then
    tool=clang-format
else
    echo "check-format: clang-format is not installed (make setup installs it)" >&2
    exit 1
fi

# The files under version control; outside a git checkout, every C++ file but the builds'.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h')
else
    files=$(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi

if [ "${1:-}" = "--fix" ]; then
    echo "$files" | xargs "$tool" -i
    exit 0
fi

status=0
for file in $files; do
    if ! "$tool" "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" -; then
        status=1
    fi
done
if [ $status -ne 0 ]; then
    echo "check-format: the files above are not formatted; run scripts/check-format.sh --fix" >&2
fi
exit $status
