#!/bin/sh
# usage: package_check.sh <cmake> <build folder> <source folder> <installed usr folder> <temp folder>
# Checks what a Debian system and a software centre read of the installed copy (the copyright
# file, the package changelog, the manual page, the AppStream metadata), then packs the build with
# cpack in <temp folder> and runs lintian on the package: no error and no warning may remain.
set -eu
cmake=$1
build=$2
source=$3
usr=$4
tmp=$5

for tool in lintian appstreamcli man dpkg-deb python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed" >&2
        exit 77
    fi
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

doc="$usr/share/doc/zorval"
head -n 1 "$doc/copyright" 2>/dev/null |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$doc/copyright is not a machine-readable copyright file"
changelog_version=$(gzip -dc "$doc/changelog.Debian.gz" | sed -n '1s/^zorval (\([^)]*\)) .*/\1/p') ||
    fail "$doc/changelog.Debian.gz is not a gzip file"
case "$changelog_version" in
"$version"-[0-9]*) ;;
*) fail "the changelog's latest entry is '$changelog_version', not a revision of $version" ;;
esac

# The manual page: zorval(1), and zorval-desktop(1) leading to the same page.
man1="$usr/share/man/man1"
page="$man1/zorval.1.gz"
[ "$(od -An -tx1 -N2 "$page" 2>/dev/null | tr -d ' \n')" = 1f8b ] || fail "$page is not gzip-compressed"
[ "$(readlink -f "$man1/zorval-desktop.1.gz")" = "$(readlink -f "$page")" ] ||
    fail "zorval-desktop.1.gz does not lead to zorval.1.gz"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
    fail "man -l $page failed: $warnings"
[ -z "$warnings" ] || fail "man -l $page warns: $warnings"
# Plain ASCII, and wide enough that no name is broken at a line's end.
text=$(LC_ALL=C MANWIDTH=250 man -l "$page" 2>/dev/null)
echo "$text" | grep -q '^NAME' || fail "the manual page renders without a NAME section"
echo "$text" | grep -q '^ *zorval, *zorval-desktop *- ' || fail "the manual page's NAME does not name both"
# The files the program reads and writes, and every variable the launcher reads.
launcher_vars=$(grep -o '\${[A-Z_][A-Z0-9_]*' "$source/packaging/zorval-desktop" | cut -c3- | sort -u)
[ -n "$launcher_vars" ] || fail "found no variable in the launcher"
for word in env.dat env001.zvl env008.zvl BookMark.htm zorval.ini $launcher_vars; do
    echo "$text" | grep -qF "$word" || fail "the manual page does not mention $word"
done
environment=$(echo "$text" | sed -n '/^ENVIRONMENT/,/^[A-Z]/p')
for var in $launcher_vars; do
    echo "$environment" | grep -q "^       $var" || fail "the ENVIRONMENT section does not describe $var"
done

# zorval-cli(1), on its own page.
cli_page="$man1/zorval-cli.1.gz"
[ "$(od -An -tx1 -N2 "$cli_page" 2>/dev/null | tr -d ' \n')" = 1f8b ] || fail "$cli_page is not gzip-compressed"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$cli_page" 2>&1 >/dev/null) ||
    fail "man -l $cli_page failed: $warnings"
[ -z "$warnings" ] || fail "man -l $cli_page warns: $warnings"
cli_text=$(LC_ALL=C MANWIDTH=250 man -l "$cli_page" 2>/dev/null)
for word in find show duplicates export import add undo check-links --dir --env --yes XDG_RUNTIME_DIR; do
    echo "$cli_text" | grep -qF -- "$word" || fail "zorval-cli(1) does not mention $word"
done

# AppStream: the metadata validates, belongs with the installed menu entry, shows screenshots
# committed under docs/screenshots/ and names this version's release.
metainfo=$(ls "$usr"/share/metainfo/*.metainfo.xml 2>/dev/null) || fail "no AppStream metadata installed"
[ "$(echo "$metainfo" | wc -l)" -eq 1 ] || fail "more than one metadata file: $metainfo"
report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
    fail "appstreamcli validate --no-net: $report"
report=$(appstreamcli validate-tree --no-net --pedantic "${usr%/usr}" 2>&1) ||
    fail "appstreamcli validate-tree --no-net: $report"
python3 - "$metainfo" "$usr" "$source" "$version" <<'EOF' || fail "the AppStream metadata does not match the installation"
import os, sys, xml.etree.ElementTree as ET
path, usr, source, version = sys.argv[1:]
root = ET.parse(path).getroot()
problems = []
cid = root.findtext("id")
if os.path.basename(path) != cid + ".metainfo.xml":
    problems.append(f"{path} is not named after the id {cid}")
desktop = root.findtext("launchable[@type='desktop-id']")
if not desktop or not os.path.isfile(os.path.join(usr, "share/applications", desktop)):
    problems.append(f"the launchable {desktop} is not an installed menu entry")
homepage = root.findtext("url[@type='homepage']") or ""
images = [i.text.strip() for i in root.iter("image")]
if not images:
    problems.append("no screenshot")
for url in images:
    if not homepage or not url.startswith(homepage + "docs/screenshots/"):
        problems.append(f"the screenshot {url} is not under {homepage}docs/screenshots/")
        continue
    local = os.path.join(source, url[len(homepage):])
    head = b""
    if os.path.isfile(local):
        with open(local, "rb") as f:
            head = f.read(8)
    if head != b"\x89PNG\r\n\x1a\n":
        problems.append(f"the screenshot {url} is not a PNG committed as {local}")
defaults = [s for s in root.iter("screenshot") if s.get("type") == "default"]
if len(defaults) != 1:
    problems.append("not exactly one default screenshot")
releases = [r.get("version") for r in root.iter("release")]
if not releases or releases[0] != version:
    problems.append(f"the latest release is {releases[:1]}, not {version}")
for p in problems:
    print("FAIL: " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
EOF

# The Debian package, packed from the same build into the temporary folder.
cpack="$(dirname "$cmake")/cpack"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$tmp"/package/zorval_*.deb 2>/dev/null) || fail "cpack made no zorval_*.deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$changelog_version" ] ||
    fail "the package's version $(dpkg-deb -f "$deb" Version) is not the changelog's $changelog_version"
contents=$(dpkg-deb -c "$deb") || fail "dpkg-deb cannot list $deb"
for f in usr/share/doc/zorval/copyright usr/share/doc/zorval/changelog.Debian.gz \
    usr/share/man/man1/zorval.1.gz "usr/share/metainfo/$(basename "$metainfo")"; do
    echo "$contents" | grep -q " \./$f\$" || fail "the package holds no $f"
done
if ! lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$tmp/lintian.log" 2>&1 ||
    grep -qE '^[EW]: ' "$tmp/lintian.log"; then
    cat "$tmp/lintian.log" >&2
    fail "lintian did not pass $deb"
fi
# Every tag the package overrides is named, with its reason, in the README.
for tag in $(sed -n 's/^zorval: \([a-z0-9-]*\).*/\1/p' "$source/packaging/zorval.lintian-overrides"); do
    grep -q "\`$tag\`" "$source/README.md" || fail "the README does not explain the override of $tag"
done
echo "package: copyright, changelog, manual page and AppStream metadata are right; lintian is clean"
