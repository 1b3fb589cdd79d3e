#!/bin/sh
# usage: help_version.sh PROGRAM
# --help and --version answer on standard output and end with 0 where no display exists (the
# same program started without them cannot open its window there and fails).
set -u
bin=$1
fail() { echo "FAIL: $*"; exit 1; }
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY QT_QPA_PLATFORM=xcb "$@"; }

out=$(nodisplay "$bin" --help 2>&1) || fail "--help ended with $?: $out"
case $out in
    "Usage: $bin [--lang en|ja] [--help] [--version]"*) ;;
    *) fail "--help printed: $out" ;;
esac
for word in --lang --help --version zorval-desktop "man zorval"; do
    case $out in *"$word"*) ;; *) fail "--help does not name $word" ;; esac
done
out=$(nodisplay "$bin" --version 2>&1) || fail "--version ended with $?: $out"
[ "$out" = "FELDO ZORVAL $2" ] || fail "--version printed: $out"
# Both win wherever they stand among the arguments.
out=$(nodisplay "$bin" --lang ja --version 2>&1) || fail "--lang ja --version ended with $?"
[ "$out" = "FELDO ZORVAL $2" ] || fail "--lang ja --version printed: $out"
# The check above means something: without them the program needs a display.
if nodisplay timeout 20 "$bin" >/dev/null 2>&1; then
    fail "the program started without a display"
fi
echo "PASS: --help and --version answer without a window"
