#!/usr/bin/env bash
# Saves a picture of every window of the program over the sample working folder, under Xvfb, at
# scale 1 and 2: docs/screenshots/<window>-x1.png and <window>-x2.png, named by the windows'
# object names. The program runs once for each picture, in a fresh copy of sample/.
# The pictures show no name that changes from run to run: the working folder is always
# /tmp/zorval-screenshots/work (one run at a time) and the link check's server listens on port
# 48123 when it is free. A picture whose pixels are those of the file already there leaves that
# file untouched, so a run over an unchanged program changes no committed picture.
#
# usage: tools/screenshots.sh [--lang ja] [BINARY] [OUTPUT FOLDER]
#        (default: English, build/zorval, docs/screenshots)
# With --lang ja the program speaks Japanese and the pictures are <window>-ja-x1.png and -x2.png.
set -euo pipefail
lang=en
if [ "${1:-}" = --lang ]; then lang=$2; shift 2; fi
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(readlink -f "${1:-$root/build/zorval}")
out=$(mkdir -p "${2:-$root/docs/screenshots}" && cd "${2:-$root/docs/screenshots}" && pwd)
for tool in Xvfb xdotool import python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool (import is in imagemagick)" >&2; exit 2; }
done
[ -x "$bin" ] || { echo "no program at $bin; build it first" >&2; exit 2; }

tmp=/tmp/zorval-screenshots
exec 9>/tmp/zorval-screenshots.lock
flock -n 9 || { echo "another screenshots run is under way" >&2; exit 2; }
rm -rf "$tmp"
mkdir -p "$tmp"
app=
xpid=
# A display of our own; started again should it have gone away between pictures.
start_x() {
    exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1440x24 -nolisten tcp 2>/dev/null)
    xpid=$!
    read -r -u 3 num
    export DISPLAY=":$num"
}
web=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    [ -n "$web" ] && kill "$web" 2>/dev/null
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
    # A browser's export beside the sample, for IMPORT BOOKMARK.
    cp "$root/tests/data/firefox-export.html" "$tmp/work/bookmarks.html"
    [ "${1:-}" = loopback ] && loopback_list "$tmp/work/sites.dat"
    [ "${1:-}" = conflicts ] && conflict_copies "$tmp/work"
    # No proxy: the link check's picture contacts only the web server on this machine.
    (cd "$tmp/work" && HOME="$tmp" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
        exec env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY -u all_proxy \
        -u ALL_PROXY "$bin" --lang "$lang") >"$tmp/program.log" 2>&1 &
    app=$!
    splash=$(find_window '^Feldo Zorval')
    [ -n "$splash" ] || { echo "no splash window; see $tmp/program.log" >&2; cat "$tmp/program.log" >&2; exit 1; }
}

finish() {
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=
}

# CHECK LINKS must contact no site of the sample: a small web server on the loopback address
# serves a page (OK), a folder named without its "/" (MOVED) and nothing else (GONE).
start_web() {
    mkdir -p "$tmp/site/docs"
    echo '<p>ok</p>' >"$tmp/site/index.html"
    echo '<p>docs</p>' >"$tmp/site/docs/index.html"
    exec 4< <(cd "$tmp/site" && exec python3 -c '
import http.server, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
try:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 48123), Quiet)
except OSError:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
print(server.server_address[1], flush=True)
server.serve_forever()')
    web=$!
    read -r -u 4 port
}
# The copied list with every address on that server, slot for slot (names and comments kept).
loopback_list() {
    python3 - "$1" "$port" <<'PY'
import sys
path, port = sys.argv[1], sys.argv[2]
data = bytearray(open(path, "rb").read())
ends = ["/", "/docs", "/gone.html", "/index.html", "/old/page.html"]
for i in range(len(data) // 384):
    address = ("http://127.0.0.1:%s%s" % (port, ends[i % len(ends)])).encode("ascii")
    data[i * 384 + 24:i * 384 + 144] = address.ljust(120, b" ")
open(path, "wb").write(bytes(data))
PY
}

# Conflict copies as a sync tool leaves them: the list with two entries renamed on the other
# machine, and the category file with one category named otherwise and a line it alone fills.
conflict_copies() {
    python3 - "$1" <<'PY'
import os, sys
work = sys.argv[1]
data = bytearray(open(os.path.join(work, "sites.dat"), "rb").read())
for n, name in ((2, "Renamed on the laptop"), (3, "ノートパソコンで変更")):
    data[(n - 1) * 384 + 144:(n - 1) * 384 + 264] = name.encode("cp932").ljust(120, b" ")
open(os.path.join(work, "sites.sync-conflict-20261220-203000-ABCDEF7.dat"), "wb").write(bytes(data))
lines = open(os.path.join(work, "env001.zvl"), "rb").read().split(b"\r\n")
lines[3] = "国語辞典".encode("cp932")
open(os.path.join(work, "env001.sync-conflict-20261220-203000-ABCDEF7.zvl"), "wb").write(b"\r\n".join(lines))
PY
}

press_start() {
    # START is Command1 at 360, 2280 (1455 x 495 twips): its centre.
    click_twips "$splash" 1087 2527
    main=$(find_window '^FELDO ZORVAL')
    [ -n "$main" ] || { echo "main did not appear" >&2; exit 1; }
    keys "$main" ctrl+n
}

# The windows' captions in the language of the run.
if [ "$lang" = ja ]; then
    t_envcont='^環境ファイルの管理$' t_item='^カテゴリの変更$' t_bookmark='^ブックマーク（NETSCAPE）$'
    t_delete='^削除$' t_access='^ファイルの選択$' t_message='^メッセージ$'
    t_entry='^データファイルの登録$' t_find='^検索$' t_import='^ブックマークのインポート$'
    t_links='^リンクチェック$' t_merge='^マージ$' suffix=-ja
else
    t_envcont='^Environment File Control$' t_item='^ITEM CHANGE$' t_bookmark='^BOOKMARK\(NETSCAPE\)$'
    t_delete='^DELETE$' t_access='^FILE ACCESS$' t_message='^MESSAGE$'
    t_entry='^OPEN FILE ENTRY$' t_find='^FIND$' t_import='^IMPORT BOOKMARK$'
    t_links='^CHECK LINKS$' t_merge='^MERGE$' suffix=
fi

save() {
    local name=$1$suffix caption=$2 w
    w=$(find_window "$caption")
    [ -n "$w" ] || { echo "window $name ($caption) did not appear" >&2; exit 1; }
    # Placed beside main, a large window at scale 2 would reach past the screen's edge.
    xdotool windowmove --sync "$w" 0 0 2>/dev/null || true
    sleep 0.3
    local file="$out/$name-x$scale.png"
    import -window "$w" "$tmp/shot.png"
    # The same pixels: the committed file stays as it is (its bytes hold a time of their own).
    if [ -f "$file" ] && [ "$(compare -metric AE "$file" "$tmp/shot.png" null: 2>&1)" = 0 ]; then
        echo "$file (unchanged)"
    else
        mv "$tmp/shot.png" "$file"
        echo "$file"
    fi
}

start_web
for scale in 1 2; do
    start; save Opening '^Feldo Zorval'; finish
    start; press_start; save main '^FELDO ZORVAL'; finish
    start; press_start; keys "$main" ctrl+e; save envcont "$t_envcont"; finish
    start; press_start; keys "$main" ctrl+i; save item "$t_item"; finish
    start; press_start; keys "$main" ctrl+m; save BookMark_F "$t_bookmark"; finish
    start; press_start; keys "$main" ctrl+d; save del_form "$t_delete"; finish
    start; press_start; keys "$main" ctrl+o; save fileaccess "$t_access"; finish
    # OPEN (Command1 at 5760, 240; 1095 x 375) with an empty FILE NAME: the notice.
    start; press_start; keys "$main" ctrl+o
    access=$(find_window "$t_access"); click_twips "$access" 6307 427
    save Message "$t_message"; finish
    # A file picked in FILE SELECT (File1 inside Frame6: its first line), then OPEN.
    start; press_start; keys "$main" ctrl+o
    access=$(find_window "$t_access"); click_twips "$access" 600 1140
    click_twips "$access" 6307 427
    save fileentry "$t_entry"; finish
    # FIND with a Japanese query typed into its search box (focused when it opens).
    start; press_start; keys "$main" ctrl+f
    found=$(find_window "$t_find"); xdotool windowfocus --sync "$found" 2>/dev/null || true
    xdotool type --delay 80 'ニュース'; sleep 0.8
    save find "$t_find"; finish
    # IMPORT BOOKMARK with a Firefox export read into its preview.
    start; press_start; keys "$main" ctrl+l
    dialog=$(find_window "$t_import"); xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool type --delay 40 'bookmarks.html'; keys "$dialog" Return; sleep 0.5
    save import "$t_import"; finish
    # CHECK LINKS over the list moved onto the loopback server: the question, then Yes and the
    # finished run.
    start loopback; press_start; keys "$main" ctrl+t
    save link_check_question "$t_links"
    keys "$(find_window "$t_links")" Return; sleep 2
    save linkcheck "$t_links"; finish
    # MERGE, opened by itself at START over conflict copies of the list and the category file.
    start conflicts; press_start; save merge "$t_merge"; finish
done
