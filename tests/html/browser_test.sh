#!/bin/sh
# The HTML report in a real browser: makes the page of the sample nodelist
# (and of the 1996 list, nodelist.362, when NVET_REAL_NODELISTS names a
# directory holding it) and has browser_check.py load it in headless
# Chromium, check it and take a screenshot.
#
#   browser_test.sh NVET SOURCE_DIR OUT_DIR
#
# The pages and screenshots are left in OUT_DIR. Exit 77 (skipped) when
# Chromium or python3 is missing.
set -eu
nvet=$1 src=$2 out=$3
if ! command -v python3 >/dev/null 2>&1; then
    echo "python3 not found: the page was not checked in a browser"
    exit 77
fi
mkdir -p "$out"
make_page() {  # NAME NODELIST
    "$nvet" -a -p -h -k "-c$src/nvet.cfg" "--html=$out/$1.html" "$2" >"$out/$1.txt" 2>/dev/null
}
make_page sample "$src/sample/nodelist.smp"
set -- "$out/sample.html"
if [ -n "${NVET_REAL_NODELISTS:-}" ] && [ -f "$NVET_REAL_NODELISTS/nodelist.362" ]; then
    make_page nodelist-362 "$NVET_REAL_NODELISTS/nodelist.362"
    set -- "$@" "$out/nodelist-362.html"
else
    echo "NVET_REAL_NODELISTS holds no nodelist.362: only the sample's page is checked"
fi
exec python3 "$src/tests/html/browser_check.py" --shot-dir "$out" "$@"
