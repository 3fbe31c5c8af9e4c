#!/usr/bin/env bash
# Builds nvet for /usr in WORK, makes the Debian package with cpack and checks
# it: its fields, its files, a stripped program, and no lintian error (the
# warnings are shown). Exit 77 (skipped) when lintian or dpkg-dev is missing.
# With g++ the package's program is profile-guided, as a user's Release build
# is; with REFERENCE (another build's nvet) its reports, console and JSON of the
# sample must be that program's, byte for byte (but the time of the run).
#
#   tests/package_check.sh SOURCE WORK [CXX [REFERENCE]]
set -u
SRC=$1 WORK=$2 CXX=${3:-c++} REF=${4:-}
for tool in lintian dpkg-shlibdeps dpkg-deb readelf; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool not found (apt-get install lintian dpkg-dev binutils)"
    exit 77
  fi
done
fail() { echo "FAILED: $*"; exit 1; }

rm -rf "$WORK"
# The maintainer comes from the packager's DEBFULLNAME and DEBEMAIL.
DEBFULLNAME="Jane Packager" DEBEMAIL=jane@packager.example.net \
  CXX=$CXX cmake -S "$SRC" -B "$WORK" -DCMAKE_INSTALL_PREFIX=/usr -DNVET_TESTS=OFF >"$WORK.log" 2>&1 ||
  { cat "$WORK.log"; fail "configure"; }
cmake --build "$WORK" -j 4 >>"$WORK.log" 2>&1 || { tail -n 30 "$WORK.log"; fail "build"; }
(cd "$WORK" && cpack -G DEB >>"$WORK.log" 2>&1) || { tail -n 30 "$WORK.log"; fail "cpack"; }
if "$CXX" --version 2>/dev/null | grep -q '(GCC)\|Free Software Foundation'; then
  grep -q "Profile-guided build: on" "$WORK.log" && [ -f "$WORK/pgo/profile.stamp" ] ||
    fail "the package's program is not profile-guided"
fi
deb=$(ls "$WORK"/nvet_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package made"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = comm ] || fail "Section is '$(field Section)'"
[ "$(field Maintainer)" = "Jane Packager <jane@packager.example.net>" ] || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"
case $(field Depends) in *libarchive*) ;; *) fail "Depends '$(field Depends)' names no shared libarchive" ;; esac

files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/nvet ./usr/share/man/man1/nvet.1.gz ./usr/share/doc/nvet/copyright \
         ./usr/share/doc/nvet/changelog.gz ./usr/share/nvet/nvet.cfg ./usr/share/nvet/nodelist.smp; do
  grep -qx -- "$f" <<<"$files" || fail "$f not in the package"
done

unpacked=$WORK/unpacked
dpkg-deb -x "$deb" "$unpacked"
readelf -S "$unpacked/usr/bin/nvet" | grep -q '\.symtab' && fail "the program is not stripped"
# The packaged program finds its installed configuration.
"$unpacked/usr/bin/nvet" --help | grep -q "/usr/share/nvet/nvet.cfg" || fail "usage text names no /usr/share/nvet"

if [ -n "$REF" ]; then
  # One run: the report without the lines that hold the time, then the console.
  run() {
    # shellcheck disable=SC2086
    "$1" -a -p -h -k $2 -c "$SRC/nvet.cfg" "$SRC/sample/nodelist.smp" 2>"$WORK/run.console" |
      sed -e '/ - FidoNet nodelist checker\r$/d' -e '/=== Elapsed Time/d'
    cat "$WORK/run.console"
  }
  for opts in "" --fts "--fts --json=-"; do
    run "$unpacked/usr/bin/nvet" "$opts" >"$WORK/run.package"
    run "$REF" "$opts" >"$WORK/run.reference"
    cmp -s "$WORK/run.package" "$WORK/run.reference" ||
      fail "the packaged program's run with '-a -p -h -k $opts' differs from $REF's"
  done
fi

report=$(lintian --pedantic "$deb" 2>/dev/null)
echo "lintian:${report:+$'\n'$report}"
grep -q '^E:' <<<"$report" && fail "lintian reports errors"
echo "package check passed: $deb"
exit 0
