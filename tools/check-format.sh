#!/usr/bin/env bash
# Fails when a tracked C++ source or header differs from what clang-format (the committed
# .clang-format) makes of it, and names the files. The generated code page 932 table is not C++
# source of ours and is left out. `tools/check-format.sh --fix` formats the files in place.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "${1:-}" = --fix ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run --Werror "${files[@]}" 2>"$report"; then
    grep -oE '^[^:]+\.(cpp|h):' "$report" | sort -u | sed 's/:$//; s/^/not formatted: /' >&2
    echo "clang-format: run tools/check-format.sh --fix" >&2
    exit 1
fi
echo "clang-format: ${#files[@]} files formatted"
