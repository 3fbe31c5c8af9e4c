#!/usr/bin/env bash
# The layer check on small trees: an upward or sideways include fails it,
# includes that point down pass, and a test may include the test helpers.
#
#   tests/check_layers_test.sh CHECK_SCRIPT
set -euo pipefail
CHECK=$1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

tree() {  # tree DIR FILE:INCLUDE...  (INCLUDE in quotes, or as written when it holds < or ")
    local dir=$1; shift
    rm -rf "$dir"; mkdir -p "$dir"/{pcstring,timer,asmmisc}
    for spec in "$@"; do
        local file=${spec%%:*} inc=${spec#*:}
        mkdir -p "$dir/$(dirname "$file")"
        case $inc in
            *'<'* | *'"'*) printf '%s\n' "$inc" >>"$dir/$file" ;;
            *) printf '#include "%s"\n' "$inc" >>"$dir/$file" ;;
        esac
    done
}

expect() {  # expect STATUS DIR WHAT
    local want=$1 dir=$2 what=$3 got=0
    "$CHECK" "$dir" >"$T/out" 2>&1 || got=$?
    if ((got != want)); then
        echo "FAIL: $what: status $got, wanted $want"; cat "$T/out"; exit 1
    fi
}

tree "$T/down" nvet/driver/main.cc:nvet/report/text_report.h nvet/report/a.cc:nvet/config/b.h \
    nvet/check/c.cc:nvet/io/d.h nvet/io/d.h:nvet/core/e.h nvet/core/e.h:pcstring/words.h \
    nvet/check/c_test.cc:tests/testutil.h
expect 0 "$T/down" "includes that point down"

tree "$T/up" nvet/core/tables.cc:nvet/driver/driver.h
expect 1 "$T/up" "core includes the driver"
grep -q 'nvet/core/tables.cc:1: includes "nvet/driver/driver.h"' "$T/out" || { echo "FAIL: no message"; cat "$T/out"; exit 1; }

tree "$T/side" nvet/check/flags.cc:nvet/report/json_lines.h
expect 1 "$T/side" "the checker includes a renderer"

tree "$T/base" pcstring/pcstring.cc:nvet/core/types.h
expect 1 "$T/base" "the string helpers include the core"

tree "$T/tests" nvet/check/flags.cc:tests/testutil.h
expect 1 "$T/tests" "a source that is no test includes the test helpers"

# The compiler finds a project header however the include is spelt.
for spelling in '#include <nvet/driver/driver.h>' '#include"nvet/driver/driver.h"' '  #  include  <nvet/driver/driver.h>'; do
    tree "$T/spelt" "nvet/core/tables.cc:$spelling"
    expect 1 "$T/spelt" "core includes the driver as: $spelling"
done

# Library headers in angle brackets are no layer.
tree "$T/libs" 'nvet/core/tables.cc:#include <string>' 'nvet/io/files.cc:#include <sys/stat.h>' \
    'nvet/io/scan.cc:#include <archive.h>' 'nvet/check/c_test.cc:#include <gtest/gtest.h>' \
    'nvet/report/r.cc:#include <nvet/core/e.h>'
expect 0 "$T/libs" "library headers and a downward include in angle brackets"

echo "layer check: every case as expected"
