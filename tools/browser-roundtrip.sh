#!/usr/bin/env bash
# Checks the bookmark files against a real browser, Firefox ESR (Debian's firefox-esr):
#  1. the program's own bookmark file, in each export mode (the default Shift_JIS file, UTF-8,
#     GROUP BY CATEGORY with LEAVE OUT DELETED), made from the sample's data file and entries of
#     our own, imported into a new Firefox profile: each entry's title and address (and folder)
#     in Firefox against the data file;
#  2. tests/data/firefox-export.html, the export this Firefox writes of it, and its export of a
#     profile made up here (nested folders, tags, a long and a repeated address), read by IMPORT
#     BOOKMARK, written again by MAKE BOOKMARK and imported into Firefox: every link accounted
#     for in the preview, and those that fit (addresses of at most 120 bytes in code page 932)
#     back in Firefox with the same titles and addresses.
# Firefox runs headless on fresh profiles whose user.js sends every connection to a dead loopback
# port and turns off name lookups and everything that calls home; it is quit through its loopback
# Marionette port. Its helper (zorval_browser_roundtrip) is built with the program; the script
# itself is not part of the tests, and nothing in CI needs Firefox.
#
# Usage: tools/browser-roundtrip.sh [BUILD_DIR]   (default build; FIREFOX=path to choose one)
# Exit: 0 all compared entries equal, 1 a difference, 2 Firefox or the build is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
firefox=${FIREFOX:-$(command -v firefox-esr || true)}
if [ -z "$firefox" ] || [ ! -x "$firefox" ]; then
    echo "browser-roundtrip: firefox-esr is not installed (apt-get install firefox-esr); nothing was checked" >&2
    exit 2
fi
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
    echo "browser-roundtrip: no build in \"$build\" (cmake -S . -B $build -G Ninja first)" >&2
    exit 2
fi
# The build's own words when the helper does not build; quiet when it does.
if ! log=$(cmake --build "$build" --target zorval_browser_roundtrip 2>&1); then
    printf '%s\n' "$log" >&2
    echo "browser-roundtrip: the helper zorval_browser_roundtrip does not build (above); nothing was checked" >&2
    exit 2
fi
work=$(mktemp -d /tmp/browser-roundtrip.XXXXXX)
echo "browser-roundtrip: $("$firefox" --version 2>/dev/null), working in $work"
status=0
python3 tools/browser_roundtrip.py "$firefox" "$build/zorval_browser_roundtrip" "$PWD" "$work" ||
    status=$?
case $status in
    0) echo "browser-roundtrip: every compared entry is the same" ;;
    1) echo "browser-roundtrip: differences (above); files kept in $work" >&2 ;;
    *) echo "browser-roundtrip: failed with status $status (above); files kept in $work" >&2 ;;
esac
exit "$status"
