#!/usr/bin/env bash
# Builds Release in build-bench and runs every benchmark: the store commands beside the machine's
# own limits, then the memory check, then FIND and DUPLICATES beside the plain read and the FIND
# window's first rows and memory, the safety net's costs, then CHECK LINKS against a local server
# (about 65 s), IMPORT, and zorval-cli's find and add as whole processes. Extra arguments go to the store benchmarks' Google Benchmark
# (e.g. --benchmark_filter=Append). The data files and GENERATE's output, the program's and the
# plain one, are made in $TMPDIR (a disk, as a working folder is) and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVAL_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target zorval_bench zorval_bench_memory zorval_bench_find \
    zorval_bench_safety zorval_bench_links zorval_bench_import zorval_bench_cli zorval_bench_merge
status=0
build-bench/bench/zorval_bench "$@" || status=$?
echo
build-bench/bench/zorval_bench_memory || status=$?
echo
build-bench/bench/zorval_bench_find || status=$?
echo
build-bench/bench/zorval_bench_safety || status=$?
echo
build-bench/bench/zorval_bench_links || status=$?
echo
build-bench/bench/zorval_bench_import || status=$?
echo
build-bench/bench/zorval_bench_cli || status=$?
echo
build-bench/bench/zorval_bench_merge || status=$?
exit $status
