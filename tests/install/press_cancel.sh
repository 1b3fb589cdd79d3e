#!/bin/sh
# usage: press_cancel.sh <launcher> <program> <expected working folder>   (inside an X display)
# Starts the launcher, waits for the splash window, checks that the launcher became the program
# in the expected folder, clicks CANCEL and exits with the program's status.
set -u
"$1" &
pid=$!
window=""
while [ -z "$window" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        echo "FAIL: the program ended (status $?) before its splash window appeared" >&2
        exit 1
    fi
    window=$(xdotool search --onlyvisible --name '^Feldo Zorval' 2>/dev/null | head -n 1)
    [ -n "$window" ] || sleep 0.2
done

problem=""
[ "$(readlink -f "/proc/$pid/exe")" = "$(readlink -f "$2")" ] || problem="the launcher did not exec $2"
[ "$(readlink -f "/proc/$pid/cwd")" = "$(readlink -f "$3")" ] || problem="the program does not run in $3"

# CANCEL is at 2280, 2280 twips, 1455 x 495 twips, 15 twips to the pixel: click its middle.
xdotool mousemove --window "$window" 200 168 click 1
wait "$pid"
status=$?
if [ -n "$problem" ]; then
    echo "FAIL: $problem" >&2
    exit 1
fi
[ "$status" -eq 0 ] || echo "FAIL: the program ended with status $status after CANCEL" >&2
exit "$status"
