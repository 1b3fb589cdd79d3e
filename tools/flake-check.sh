#!/usr/bin/env bash
# usage: tools/flake-check.sh [REPEATS] [JOBS]
# Runs the built suite (build/) REPEATS times in a row (default 20) with JOBS tests at once
# (default 6) on a machine made busy on purpose: SERVERS loops (FLAKE_SERVERS, default 20) start
# an X server, keep it a moment and stop it, over and over, and a second build of the program runs
# over and over in build-load/ (FLAKE_BUILD=0 leaves it out). Every server it starts asks for a
# free display (-displayfd), so it never takes a display number another program uses. Prints the
# load averages seen, each failed run's failed tests, and how many of the runs failed; fails when
# any did. FLAKE_CTEST_ARGS adds CTest arguments (e.g. FLAKE_CTEST_ARGS="-R e2e|install").
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-20}
jobs=${2:-6}
servers=${FLAKE_SERVERS:-20}
[ -d build ] || { echo "build the program first (build/)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "needs Xvfb" >&2; exit 2; }

pids=()
stop() {
    for p in "${pids[@]}"; do
        kill -- -"$p" 2>/dev/null || kill "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap stop EXIT

# One loop: a server that takes a free display, a client or two on it, then the server's end.
churn() {
    while :; do
        exec 3< <(exec Xvfb -displayfd 1 -nolisten tcp 2>/dev/null)
        local x=$!
        local display
        if read -r -t 10 -u 3 display; then
            DISPLAY=":$display" xdotool getdisplaygeometry >/dev/null 2>&1 || true
            sleep 0.$((RANDOM % 4 + 1))
        fi
        kill "$x" 2>/dev/null || true
        exec 3<&-
    done
}
for _ in $(seq "$servers"); do
    setsid bash -c "$(declare -f churn); churn" &
    pids+=($!)
done
if [ "${FLAKE_BUILD:-1}" != 0 ]; then
    # A build running beside the tests, from scratch each time.
    setsid bash -c 'cmake -S . -B build-load -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZORVAL_BENCH=OFF >/dev/null; while :; do cmake --build build-load --target clean >/dev/null;
        cmake --build build-load -j 3 >/dev/null 2>&1; done' &
    pids+=($!)
fi

sleep 5
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s)
failed=0
: >build/flake-check.log
for run in $(seq "$repeats"); do
    # shellcheck disable=SC2086 # FLAKE_CTEST_ARGS is words
    if ! ctest --test-dir build -j "$jobs" --output-on-failure ${FLAKE_CTEST_ARGS:-} \
        >build/flake-run.log 2>&1; then
        failed=$((failed + 1))
        echo "run $run failed: $(grep -E '^\s+[0-9]+ - ' build/flake-run.log | tr -s ' ' | tr '\n' ';')"
    fi
    { echo "=== run $run"; cat build/flake-run.log; } >>build/flake-check.log
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg) ($(($(date +%s) - start)) s)"
echo "$failed of $repeats runs failed, $servers X servers starting and stopping beside them" \
    "(log: build/flake-check.log)"
[ "$failed" -eq 0 ]
