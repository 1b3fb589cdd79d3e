#!/bin/sh
# usage: with_xvfb.sh [-s "SERVER ARGS"] COMMAND [ARG...]
# Runs COMMAND with DISPLAY set to an Xvfb server of its own and returns COMMAND's exit status.
# The server picks a free display and reports it (-displayfd), so servers started at the same
# moment, by this script or by anything else, never race for one display number the way
# `xvfb-run -a` does. The server ends with the script, however the script ends.
#
# Two of the server's defaults make a test flaky on a busy machine, so they are off:
# - a reset each time its last client leaves: a client that connects while the server resets
#   (the program starting just as a probe such as `xdotool search` disconnects) has its
#   connection closed and fails with "could not connect to display";
# - key auto-repeat: a key held down a little too long, when the machine is slow to run the
#   test's next step between press and release, repeats (one Ctrl+A became two appends).
set -eu
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = -s ]; then
    server_args=$2
    shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [-s \"SERVER ARGS\"] COMMAND [ARG...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed" >&2; exit 77; }

dir=$(mktemp -d)
xpid=
cleanup() {
    if [ -n "$xpid" ]; then
        kill "$xpid" 2>/dev/null || true
        wait "$xpid" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The display number arrives on fd 3 (a file here) once the server accepts connections.
# shellcheck disable=SC2086 # the server arguments are words
Xvfb -displayfd 3 -nolisten tcp -noreset -ardelay 60000 -arinterval 60000 $server_args \
    3>"$dir/display" 2>"$dir/xvfb.log" &
xpid=$!
tries=0
while ! grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null; do
    if ! kill -0 "$xpid" 2>/dev/null; then
        cat "$dir/xvfb.log" >&2
        echo "FAIL: Xvfb ended before it reported a display" >&2
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
        echo "FAIL: Xvfb reported no display within 30 s" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
# XAUTHORITY from the caller would name a cookie this server does not know.
unset XAUTHORITY

status=0
"$@" || status=$?
exit "$status"
