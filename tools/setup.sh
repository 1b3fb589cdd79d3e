#!/usr/bin/env bash
# Installs what is missing from debian-packages.txt, builds, then either starts the program in the
# working folder ./work (seeded from sample/ on first run) or runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in run|test) ;; *) echo "usage: $0 run|test" >&2; exit 2 ;; esac

mapfile -t packages < <(grep -v '^\s*#' debian-packages.txt | grep -v '^\s*$')
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# Formatting first: the quickest answer the test command gives.
if [ "$mode" = test ]; then
    tools/check-format.sh
fi

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

if [ "$mode" = run ]; then
    mkdir -p work
    # The sample is copied, never used in place, so running never edits it.
    [ -e work/env.dat ] || cp -n sample/* work/
    cd work
    exec ../build/zorval
fi

# A test that hangs fails after ten minutes instead of holding up the run.
ctest --test-dir build --output-on-failure --timeout 600 -j "$jobs"

# The readers under libFuzzer, a short while each (tools/run-fuzz.sh SECONDS for longer).
tools/run-fuzz.sh "${ZORVAL_FUZZ_SECONDS:-10}"

# The whole suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer: any report
# fails the test that made it, and so the run.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAL_SANITIZE=ON \
    -DZORVAL_BENCH=OFF
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
ctest --test-dir build-asan --output-on-failure --timeout 600 -j "$jobs"
