#!/usr/bin/env bash
# Brings translations/zorval_*.ts in step with the code: new texts are added unfinished, texts the
# code no longer has are dropped. Translate the unfinished ones (Qt Linguist, or by hand) before
# the build accepts the catalogue.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
cd "$root"
for ts in translations/zorval_*.ts; do
    "$lupdate" -silent -I . -locations none -no-obsolete -no-ui-lines app cli ui commands store -ts "$ts"
done
grep -c 'type="unfinished"' translations/zorval_*.ts || true
