#!/usr/bin/env bash
# usage: tools/flake-check.sh [REPEATS] [JOBS]
# Runs the built suite (build/) REPEATS times in a row (default 20) with JOBS tests at once
# (default 6) on a machine made busy on purpose: X servers start and stop in a loop beside it, by
# `xvfb-run -a` and by plain `Xvfb :N` on guessed numbers (the way other programs take displays),
# and a second build of the program runs over and over in build-load/. Prints the load averages
# seen and CTest's summary; fails when any run of any test failed. FLAKE_CTEST_ARGS adds CTest
# arguments (e.g. FLAKE_CTEST_ARGS="-R install|e2e_records").
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-20}
jobs=${2:-6}
[ -d build ] || { echo "build the program first (build/)" >&2; exit 2; }

pids=()
stop() {
    for p in "${pids[@]}"; do
        kill -- -"$p" 2>/dev/null || kill "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap stop EXIT

# X servers coming and going: three loops of `xvfb-run -a` (which counts up from :99 past lock
# files it sees), plain servers on the numbers it tries first, and servers that ask for a free
# display as the tests do.
for _ in 1 2 3; do
    setsid bash -c 'while :; do xvfb-run -a sleep 0.3 >/dev/null 2>&1; done' &
    pids+=($!)
done
setsid bash -c 'while :; do for n in 0 1 2 99 100 101 102 103; do
    Xvfb ":$n" -nolisten tcp >/dev/null 2>&1 & x=$!; sleep 0.2; kill "$x" 2>/dev/null; wait "$x"
done; done' &
pids+=($!)
setsid bash -c 'while :; do sh tests/with_xvfb.sh sleep 0.2 >/dev/null 2>&1; done' &
pids+=($!)
# A build running beside the tests, from scratch each time.
setsid bash -c 'cmake -S . -B build-load -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZORVAL_BENCH=OFF >/dev/null; while :; do cmake --build build-load --target clean >/dev/null;
    cmake --build build-load -j 3 >/dev/null 2>&1; done' &
pids+=($!)

sleep 5
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s)
status=0
# shellcheck disable=SC2086 # FLAKE_CTEST_ARGS is words
ctest --test-dir build --repeat until-fail:"$repeats" -j "$jobs" --output-on-failure ${FLAKE_CTEST_ARGS:-} \
    >build/flake-check.log 2>&1 || status=$?
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg) ($(($(date +%s) - start)) s)"
grep -E 'tests passed|tests failed|\*\*\*Failed|Failed  ' build/flake-check.log | tail -n 20
exit "$status"
