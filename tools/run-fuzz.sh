#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang 14, libFuzzer with ASan and UBSan) in build-fuzz and runs
# each for the given seconds (default 15), all of them side by side. Fails when any finds a crash,
# leak, sanitizer report or timeout; the input that caused it is kept as
# build-fuzz/artifacts/<target>-*.
# New inputs go to build-fuzz/corpus/<target>; the seeds in fuzz/corpus/<target> are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
targets=(line_reader env_file item_file slot cp932 journal link_results bookmark_import)
[ $# -ge 2 ] && targets=("${@:2}")

CC=clang-14 CXX=clang++-14 cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"

mkdir -p build-fuzz/artifacts
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The file readers write their inputs to a folder of their own under TMPDIR.
export TMPDIR="$PWD/build-fuzz/tmp"
mkdir -p "$TMPDIR"
# All targets at once, each for the same time as before: the first answer comes in the time of one.
pids=()
for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t"
    build-fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" \
        "build-fuzz/corpus/$t" "fuzz/corpus/$t" 2>"build-fuzz/$t.log" &
    pids+=($!)
done
echo "fuzzing ${targets[*]}: ${seconds} s each, side by side"
failed=()
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "fuzz_$t: $(grep -E '^stat::number_of_executed_units' "build-fuzz/$t.log" | tail -n 1)"
    else
        failed+=("$t")
    fi
done
for t in "${failed[@]}"; do
    tail -n 60 "build-fuzz/$t.log" >&2
    echo "fuzz_$t failed; see build-fuzz/$t.log and build-fuzz/artifacts/" >&2
done
[ ${#failed[@]} -eq 0 ] || exit 1
echo "fuzzing: no findings"
