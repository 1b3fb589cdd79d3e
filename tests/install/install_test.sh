#!/bin/sh
# usage: install_test.sh <cmake> <build folder> <source folder>
# Installs with DESTDIR, checks the menu entry, the icons and the sample, then starts the installed
# launcher twice on Xvfb (a new user, a user with files of their own) and ends it with CANCEL.
# Last, package_check.sh checks what Debian and software centres read and runs lintian on a package.
set -eu
cmake=$1
build=$2
source=$3
here=$(dirname "$(readlink -f "$0")")

for tool in Xvfb xdotool desktop-file-validate; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed" >&2
        exit 77
    fi
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root/stage" "$cmake" --install "$build" --prefix /usr >"$root/install.log" ||
    { cat "$root/install.log" >&2; fail "cmake --install failed"; }
usr="$root/stage/usr"
mkdir -m 700 "$root/runtime"

[ -x "$usr/bin/zorval" ] || fail "bin/zorval is not installed"
[ -x "$usr/bin/zorval-desktop" ] || fail "bin/zorval-desktop is not installed as a program"
[ -x "$usr/bin/zorval-cli" ] || fail "bin/zorval-cli is not installed as a program"
[ -f "$usr/share/bash-completion/completions/zorval-cli" ] ||
    fail "zorval-cli's completion is not where bash-completion loads it"
# The command line needs no display: no widgets or GUI library, and it reads the sample as it is.
! ldd "$usr/bin/zorval-cli" | grep -q 'libQt6\(Widgets\|Gui\)' ||
    fail "bin/zorval-cli links a widgets or GUI library"
cp -r "$source/sample" "$root/cli"
found=$(env -i PATH="$PATH" LC_ALL=C.UTF-8 "$usr/bin/zorval-cli" --dir "$root/cli" find \
    "$(printf '\343\203\213\343\203\245\343\203\274\343\202\271')") ||
    fail "the installed zorval-cli did not find the sample's news entry"
echo "$found" | grep -q 'https://www.nhk.or.jp/' || fail "zorval-cli find did not list the NHK entry: $found"

entry="$usr/share/applications/zorval.desktop"
[ -f "$entry" ] || fail "share/applications/zorval.desktop is not installed"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate is not clean: $report"
grep -qx 'Icon=zorval' "$entry" || fail "the entry does not name the icon zorval"
grep -qx 'Terminal=false' "$entry" || fail "the entry does not say Terminal=false"
grep -qx 'MimeType=x-scheme-handler/zorval;' "$entry" || fail "the entry does not take zorval: links"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$usr/bin/${exec_line%% *}" ] || fail "the entry's Exec ($exec_line) is not an installed program"

# A PNG starts with its 8-byte signature and the IHDR chunk: length, "IHDR", then width and height
# as 32-bit big-endian numbers at bytes 16 and 20.
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}
for size in 48 256; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/zorval.png"
    [ -f "$png" ] || fail "no icon at $png"
    [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
    [ "$(dd if="$png" bs=1 skip=12 count=4 2>/dev/null)" = IHDR ] || fail "$png has no IHDR first"
    got=$(png_size "$png")
    [ "$got" = "${size}x${size}" ] || fail "$png is $got, not ${size}x${size}"
done
svg="$usr/share/icons/hicolor/scalable/apps/zorval.svg"
grep -q '<svg ' "$svg" 2>/dev/null || fail "no SVG icon at $svg"

sample="$usr/share/zorval/sample"
for f in env.dat env001.zvl sites.dat; do
    cmp -s "$sample/$f" "$source/sample/$f" || fail "share/zorval/sample/$f differs from sample/$f"
done

# The Japanese catalogue where the installed program looks for it, and the Japanese names of the
# menu entry and the software centre's page.
qm="$usr/share/zorval/translations/zorval_ja.qm"
cmp -s "$qm" "$build/translations/zorval_ja.qm" || fail "share/zorval/translations/zorval_ja.qm is not the built catalogue"
grep -q '^Name\[ja\]=' "$entry" || fail "the menu entry has no Japanese name"
grep -q '<summary xml:lang="ja">' "$usr/share/metainfo/org.feldo_zorval.zorval.metainfo.xml" ||
    fail "the AppStream metadata has no Japanese summary"

# Starts the launcher in a clean environment, waits for the splash, checks the program runs in
# <folder>, presses CANCEL and returns the program's exit status.
start_and_cancel() {
    folder=$1
    shift
    # The sanitizer build's settings (leak suppressions among them) pass through the clean start.
    env -i PATH="$PATH" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$root/runtime" \
        ${ASAN_OPTIONS:+"ASAN_OPTIONS=$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+"UBSAN_OPTIONS=$UBSAN_OPTIONS"} \
        ${LSAN_OPTIONS:+"LSAN_OPTIONS=$LSAN_OPTIONS"} "$@" \
        sh "$here/../with_xvfb.sh" -s "-screen 0 1024x768x24" \
        sh "$here/press_cancel.sh" "$usr/bin/zorval-desktop" "$usr/bin/zorval" "$folder"
}

# A new user: the folder is made under ~/.local/share and seeded with the sample.
home="$root/home"
mkdir "$home"
folder="$home/.local/share/zorval"
start_and_cancel "$folder" HOME="$home" || fail "the first start did not end cleanly with CANCEL"
for f in env.dat env001.zvl sites.dat; do
    cmp -s "$folder/$f" "$sample/$f" || fail "$folder/$f is not a copy of the sample"
done

# A user with an XDG_DATA_HOME and an environment file of their own: nothing is copied over it.
xdg="$root/xdg"
mkdir -p "$xdg/zorval"
printf 'Current Environment Data File = 3\r\n' >"$xdg/zorval/env.dat"
cp "$xdg/zorval/env.dat" "$root/own_env.dat"
start_and_cancel "$xdg/zorval" HOME="$home" XDG_DATA_HOME="$xdg" ||
    fail "the start with an existing folder did not end cleanly with CANCEL"
cmp -s "$xdg/zorval/env.dat" "$root/own_env.dat" || fail "the user's own env.dat was changed"
[ ! -e "$xdg/zorval/sites.dat" ] || fail "a folder with its own env.dat was seeded"
echo "installed copy: entry, icons, sample and per-user folder are right"

# The copyright file, changelog, manual page and AppStream metadata, and lintian on a package.
sh "$here/package_check.sh" "$cmake" "$build" "$source" "$usr" "$root"
