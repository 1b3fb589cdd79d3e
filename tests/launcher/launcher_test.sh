#!/bin/sh
# usage: launcher_test.sh <source folder>
# The menu launcher's first start, on a prefix laid out as installed (bin/zorval-desktop beside
# bin/zorval, share/zorval/sample), with a stand-in for the program that notes the folder it was
# started in. Checks that a first start seeds the folder with the sample and leaves nothing else,
# that no name the user has (a dangling link, a planted link) is written through, replaced or
# left with a copy beside it, and that launchers started at the same moment all start the program
# on one seeded folder.
set -eu
source=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix="$root/usr"
mkdir -p "$prefix/bin" "$prefix/share/zorval/sample"
cp "$source/packaging/zorval-desktop" "$prefix/bin/zorval-desktop"
chmod +x "$prefix/bin/zorval-desktop"
cp "$source/sample/env.dat" "$source/sample/env001.zvl" "$source/sample/sites.dat" \
    "$prefix/share/zorval/sample/"
# The program's stand-in: one line per start, naming its working folder.
cat >"$prefix/bin/zorval" <<'STUB'
#!/bin/sh
echo "started in $(pwd)" >>"$ZORVAL_TEST_LOG"
STUB
chmod +x "$prefix/bin/zorval"

# Starts the launcher for a user whose data folder is $1; the program's notes go to $1.log.
launch() {
    env -i PATH="$PATH" HOME="$root/nohome" XDG_DATA_HOME="$1" ZORVAL_TEST_LOG="$1.log" \
        "$prefix/bin/zorval-desktop"
}

# The names in the folder, hidden ones included, one a line.
names() {
    (cd "$1" && ls -A)
}

seeded() {
    for f in env.dat env001.zvl sites.dat; do
        if [ ! -f "$1/zorval/$f" ] || [ -L "$1/zorval/$f" ]; then fail "$1/zorval/$f is not a file"; fi
        cmp -s "$1/zorval/$f" "$prefix/share/zorval/sample/$f" ||
            fail "$1/zorval/$f is not a copy of the sample"
    done
}

# A first start: the three sample files and nothing else; the program runs in the folder.
home="$root/first"
launch "$home" || fail "the first start failed"
seeded "$home"
[ "$(names "$home/zorval" | tr '\n' ' ')" = "env.dat env001.zvl sites.dat " ] ||
    fail "a first start left: $(names "$home/zorval" | tr '\n' ' ')"
[ "$(cat "$home.log")" = "started in $home/zorval" ] || fail "the program did not start there"
mode=$(stat -c %a "$home/zorval/sites.dat")
[ "$mode" = "$(printf '%o' $((0666 & ~$(umask))))" ] || fail "a seeded file has mode $mode"

# A dangling env.dat link is the user's: kept as it is, nothing seeded, nothing left beside it.
home="$root/dangling"
mkdir -p "$home/zorval"
ln -s "$root/nowhere/env.dat" "$home/zorval/env.dat"
for round in 1 2; do
    launch "$home" || fail "start $round with a dangling env.dat failed"
done
[ "$(names "$home/zorval")" = env.dat ] ||
    fail "a dangling env.dat link left: $(names "$home/zorval" | tr '\n' ' ')"
[ "$(readlink "$home/zorval/env.dat")" = "$root/nowhere/env.dat" ] || fail "the link was changed"
[ ! -e "$root/nowhere" ] || fail "something was made where the link points"
[ "$(wc -l <"$home.log")" -eq 2 ] || fail "the program did not start twice"

# Links planted in the folder, at the old copy's temporary name and at a sample's own name: the
# files they point to keep their bytes, the links stay, the rest is seeded.
home="$root/planted"
mkdir -p "$home/zorval"
printf 'precious\n' >"$root/victim1"
printf 'precious\n' >"$root/victim2"
ln -s "$root/victim1" "$home/zorval/sites.dat.seeding"
ln -s "$root/victim2" "$home/zorval/env001.zvl"
launch "$home" || fail "the start with planted links failed"
for v in victim1 victim2; do
    [ "$(cat "$root/$v")" = precious ] || fail "the seed was written through a link into $v"
done
if [ ! -L "$home/zorval/sites.dat.seeding" ] || [ ! -L "$home/zorval/env001.zvl" ]; then
    fail "a planted link was replaced"
fi
for f in env.dat sites.dat; do
    cmp -s "$home/zorval/$f" "$prefix/share/zorval/sample/$f" || fail "$f was not seeded"
done
[ "$(names "$home/zorval" | tr '\n' ' ')" = "env.dat env001.zvl sites.dat sites.dat.seeding " ] ||
    fail "the start with planted links left: $(names "$home/zorval" | tr '\n' ' ')"

# Launchers started together on a first start, 20 rounds: every one starts the program, and the
# folder ends seeded with nothing left over.
round=0
while [ "$round" -lt 20 ]; do
    round=$((round + 1))
    home="$root/together$round"
    pids=
    for k in 1 2 3; do
        launch "$home" 2>"$home.err$k" &
        pids="$pids $!"
    done
    k=0
    for p in $pids; do
        k=$((k + 1))
        wait "$p" || fail "round $round: launcher $k failed: $(cat "$home.err$k")"
    done
    seeded "$home"
    [ "$(names "$home/zorval" | tr '\n' ' ')" = "env.dat env001.zvl sites.dat " ] ||
        fail "round $round left: $(names "$home/zorval" | tr '\n' ' ')"
    [ "$(wc -l <"$home.log")" -eq 3 ] || fail "round $round: the program did not start 3 times"
done
echo "launcher: first start, dangling and planted links, 20 rounds of 3 launchers at once: right"
