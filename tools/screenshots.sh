#!/usr/bin/env bash
# Saves a picture of every window of the program over the sample working folder, under Xvfb, at
# scale 1 and 2: docs/screenshots/<window>-x1.png and <window>-x2.png, named by the windows'
# object names. The program runs once for each picture, in a fresh copy of sample/.
#
# usage: tools/screenshots.sh [BINARY] [OUTPUT FOLDER]   (default: build/zorval, docs/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(readlink -f "${1:-$root/build/zorval}")
out=$(mkdir -p "${2:-$root/docs/screenshots}" && cd "${2:-$root/docs/screenshots}" && pwd)
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "needs $tool (import is in imagemagick)" >&2; exit 2; }
done
[ -x "$bin" ] || { echo "no program at $bin; build it first" >&2; exit 2; }

tmp=$(mktemp -d /tmp/zorval-shots.XXXXXX)
app=
xpid=
# A display of our own; started again should it have gone away between pictures.
start_x() {
    exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1440x24 -nolisten tcp 2>/dev/null)
    xpid=$!
    read -r -u 3 num
    export DISPLAY=":$num"
}
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
start_x

# The first visible window whose caption matches the pattern; empty after a few seconds.
find_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.05
    done
}

# Keys go to the window that has the focus; Xvfb runs no window manager to give it.
keys() {
    local w=$1; shift
    xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool key --delay 50 "$@"
    sleep 0.3
}

# A click at a place given in twips inside window w, at the run's scale.
click_twips() {
    local w=$1 x=$(( ($2 + 7) / 15 * scale )) y=$(( ($3 + 7) / 15 * scale ))
    xdotool mousemove --window "$w" "$x" "$y" click 1
    sleep 0.3
}

start() {
    kill -0 "$xpid" 2>/dev/null && xdotool getdisplaygeometry >/dev/null 2>&1 || start_x
    rm -rf "$tmp/work"
    cp -r "$root/sample" "$tmp/work"
    (cd "$tmp/work" && HOME="$tmp" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
        exec "$bin") >"$tmp/program.log" 2>&1 &
    app=$!
    splash=$(find_window '^Feldo Zorval')
    [ -n "$splash" ] || { echo "no splash window; see $tmp/program.log" >&2; cat "$tmp/program.log" >&2; exit 1; }
}

finish() {
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=
}

press_start() {
    # START is Command1 at 360, 2280 (1455 x 495 twips): its centre.
    click_twips "$splash" 1087 2527
    main=$(find_window '^FELDO ZORVAL')
    [ -n "$main" ] || { echo "main did not appear" >&2; exit 1; }
    keys "$main" ctrl+n
}

save() {
    local name=$1 caption=$2 w
    w=$(find_window "$caption")
    [ -n "$w" ] || { echo "window $name ($caption) did not appear" >&2; exit 1; }
    sleep 0.3
    import -window "$w" "$out/$name-x$scale.png"
    echo "$out/$name-x$scale.png"
}

for scale in 1 2; do
    start; save Opening '^Feldo Zorval'; finish
    start; press_start; save main '^FELDO ZORVAL'; finish
    start; press_start; keys "$main" ctrl+e; save envcont '^Environment File Control$'; finish
    start; press_start; keys "$main" ctrl+i; save item '^ITEM CHANGE$'; finish
    start; press_start; keys "$main" ctrl+m; save BookMark_F '^BOOKMARK\(NETSCAPE\)$'; finish
    start; press_start; keys "$main" ctrl+d; save del_form '^DELETE$'; finish
    start; press_start; keys "$main" ctrl+o; save fileaccess '^FILE ACCESS$'; finish
    # OPEN (Command1 at 5760, 240; 1095 x 375) with an empty FILE NAME: the notice.
    start; press_start; keys "$main" ctrl+o
    access=$(find_window '^FILE ACCESS$'); click_twips "$access" 6307 427
    save Message '^MESSAGE$'; finish
    # A file picked in FILE SELECT (File1 inside Frame6: its first line), then OPEN.
    start; press_start; keys "$main" ctrl+o
    access=$(find_window '^FILE ACCESS$'); click_twips "$access" 600 1140
    click_twips "$access" 6307 427
    save fileentry '^OPEN FILE ENTRY$'; finish
    # FIND with a Japanese query typed into its search box (focused when it opens).
    start; press_start; keys "$main" ctrl+f
    found=$(find_window '^FIND$'); xdotool windowfocus --sync "$found" 2>/dev/null || true
    xdotool type --delay 80 'ニュース'; sleep 0.8
    save find '^FIND$'; finish
done
