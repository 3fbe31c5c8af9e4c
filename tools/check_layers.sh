#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above its own.
#
# The folders from the bottom up; a folder includes only itself and folders
# below it, and nvet/check and nvet/report never include each other:
#
#   pcstring/ timer/ asmmisc/   (each on its own)
#   nvet/core      the finding type, totals, table types, widths
#   nvet/io        channels, line reader, opening files
#   nvet/config    the configuration reader and its tables
#   nvet/check     the entry checker         nvet/report   the renderers
#   nvet/driver    start-up, the loop, shutdown, main
#
# Tests beside the sources (*_test.cc) may include tests/ helpers as well.
#
#   tools/check_layers.sh [ROOT]     ROOT defaults to the project root
set -euo pipefail
ROOT=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$ROOT"

base="pcstring timer asmmisc"
allowed() {
    case $1 in
        pcstring) echo "pcstring" ;;
        timer) echo "timer" ;;
        asmmisc) echo "asmmisc" ;;
        nvet/core) echo "nvet/core $base" ;;
        nvet/io) echo "nvet/io nvet/core $base" ;;
        nvet/config) echo "nvet/config nvet/io nvet/core $base" ;;
        nvet/check) echo "nvet/check nvet/config nvet/io nvet/core $base" ;;
        nvet/report) echo "nvet/report nvet/config nvet/io nvet/core $base" ;;
        nvet/driver) echo "nvet/driver nvet/check nvet/report nvet/config nvet/io nvet/core $base" ;;
        *) return 1 ;;
    esac
}

folder_of() {  # the layer folder of a path like nvet/io/channels.h
    case $1 in
        nvet/*/*) local rest=${1#nvet/}; echo "nvet/${rest%%/*}" ;;
        */*) echo "${1%%/*}" ;;
        *) echo "" ;;
    esac
}

bad=0
while IFS= read -r file; do
    from=$(folder_of "$file")
    if ! ok=$(allowed "$from"); then
        echo "$file: folder $from has no place in the layers" >&2
        bad=1
        continue
    fi
    [[ $file == *_test.cc ]] && ok="$ok tests"
    while IFS=: read -r line quote inc; do
        target=$(folder_of "$inc")
        [[ -z $target ]] && continue
        # In angle brackets only the project's folders count; the rest are
        # library headers (<gtest/gtest.h>, <sys/stat.h>).
        if [[ $quote == '<' ]] && ! allowed "$target" >/dev/null && [[ $target != tests ]]; then
            continue
        fi
        if [[ " $ok " != *" $target "* ]]; then
            echo "$file:$line: includes \"$inc\" from $target, above or beside $from" >&2
            bad=1
        fi
    done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"]+"|<[^>]+>)' "$file" |
             sed -E 's/^([0-9]+):[^"<]*(["<])([^">]+)[">]$/\1:\2:\3/')
done < <(find pcstring timer asmmisc nvet -type f \( -name '*.h' -o -name '*.cc' \) | sort)

if ((bad)); then
    echo "layer check failed: a folder includes only folders below it" >&2
    exit 1
fi
echo "layers: every include points down"
