#!/usr/bin/env bash
# The catalogues hold every text of the code and no other: lupdate over the sources, run on a copy
# of each catalogue, must find nothing new to translate and nothing gone.
# usage: catalogue_in_step.sh LUPDATE SOURCE_DIR
set -euo pipefail
lupdate=$1 src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for ts in "$src"/translations/zorval_*.ts; do
    copy="$tmp/$(basename "$ts")"
    cp "$ts" "$copy"
    (cd "$src" && "$lupdate" -silent -I . -locations none -no-ui-lines app cli ui commands store \
        -ts "$copy")
    for kind in unfinished obsolete vanished; do
        n=$(grep -c "type=\"$kind\"" "$copy" || true)
        if [ "$n" -gt 0 ]; then
            echo "$(basename "$ts"): $n $kind entries after lupdate; run tools/update-translations.sh and translate:" >&2
            grep -B2 "type=\"$kind\"" "$copy" | grep '<source>' >&2 || true
            status=1
        fi
    done
done
exit $status
