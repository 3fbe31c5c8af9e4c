#!/usr/bin/env bash
# tools/setup.sh on made-up machines: a PATH of its own (the real programs the
# script uses, a fake `id`, `sudo` and `apt-get`) and made-up package names.
#
#   tests/setup_test.sh [ROOT]
set -u
ROOT=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

# A machine: uid ($1: 0 or 1000), sudo ($2: none, refuses, works), and the
# programs of the real PATH it leaves out ($3...).
machine() {
  local uid=$1 sudo=$2
  shift 2
  BIN=$WORK/bin.$RANDOM$RANDOM
  mkdir -p "$BIN"
  local t p
  for t in bash env sed sort head tail mktemp rm cat dirname true g++ cmake python3; do
    case " $* " in *" $t "*) continue ;; esac
    p=$(type -P "$t") && ln -s "$p" "$BIN/$t"
  done
  printf '#!/bin/sh\necho %s\n' "$uid" >"$BIN/id"
  case $sudo in
    refuses) printf '#!/bin/sh\nexit 1\n' >"$BIN/sudo" ;;
    works) printf '#!/bin/sh\necho sudo "$@" >>"%s/log"\n[ "$1" = -n ] && shift\nexec "$@"\n' "$BIN" >"$BIN/sudo" ;;
  esac
  # apt-get logs its arguments, fails for packages named nvet-bad-*, and
  # "installs" every other package as a program of that name.
  cat >"$BIN/apt-get" <<EOF
#!/bin/sh
echo apt-get "\$@" >>"$BIN/log"
[ "\$2" = install ] || exit 0
for p in "\$@"; do case \$p in nvet-bad-*) exit 100 ;; esac; done
for p in "\$@"; do case \$p in nvet-*) printf '#!/bin/sh\n' >"$BIN/\$p"; /bin/chmod +x "$BIN/\$p" ;; esac; done
EOF
  chmod +x "$BIN"/id "$BIN"/apt-get "$BIN"/sudo 2>/dev/null
  : >"$BIN/log"
}

# Runs the script on the machine: check NAME STATUS EXPECTED-STDERR EXPECTED-LOG TARGET [VAR=value...]
check() {
  local name=$1 want_status=$2 want_err=$3 want_log=$4 target=$5
  shift 5
  local err status
  err=$(env -i PATH="$BIN" "$@" "$BIN/bash" "$ROOT/tools/setup.sh" "$target" 2>&1 >/dev/null)
  status=$?
  if [ "$status" != "$want_status" ] || [ "$err" != "$want_err" ] || [ "$(cat "$BIN/log")" != "$want_log" ]; then
    echo "FAILED: $name"
    echo "  status $status, want $want_status"
    echo "  stderr: $err"
    echo "  want:   $want_err"
    echo "  log:    $(cat "$BIN/log")"
    echo "  want:   $want_log"
    failures=$((failures + 1))
  fi
}

MISSING='nvet-no-such-package cmd nvet-no-such-command'
APT='apt-get -q install -y --no-install-recommends'

machine 1000 none
check "nothing missing" 0 "" "" run

machine 1000 none
check "a required part missing, no rights: one line with the command" 1 \
  "setup: nvet needs nvet-no-such-package: run  sudo apt-get install nvet-no-such-package" "" \
  run NVET_SETUP_NEED="$MISSING"

machine 1000 refuses g++
check "no g++, sudo asks for a password" 1 \
  "setup: nvet needs g++: run  sudo apt-get install g++" "" run

machine 1000 none cmake
printf '#!/bin/sh\necho cmake version 3.22.1\n' >"$BIN/cmake"
/bin/chmod +x "$BIN/cmake"
check "cmake older than the project needs" 1 \
  "setup: nvet needs cmake (cmake 3.22.1 is older than $(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")): run  sudo apt-get install cmake" "" run

machine 1000 none
check "an optional part missing, no rights: skipped with a message" 0 \
  "setup: nvet-no-such-package not found: the made-up test skipped (to have it: sudo apt-get install nvet-no-such-package)" "" \
  run NVET_SETUP_OPTIONAL="$MISSING | the made-up test"

machine 0 none
check "root: apt-get installs, the part is there" 0 \
  "setup: installing nvet-one nvet-two with apt-get" \
  "apt-get -q update
$APT nvet-one nvet-two" \
  run NVET_SETUP_NEED="nvet-one,nvet-two cmd nvet-two"

machine 1000 works
check "sudo -n works: apt-get through sudo" 0 \
  "setup: installing nvet-one with apt-get" \
  "sudo -n true
sudo -n env DEBIAN_FRONTEND=noninteractive apt-get -q update
apt-get -q update
sudo -n env DEBIAN_FRONTEND=noninteractive apt-get -q install -y --no-install-recommends nvet-one
$APT nvet-one" \
  run NVET_SETUP_NEED="nvet-one cmd nvet-one"

machine 0 none
check "root, apt-get cannot install a required part" 1 \
  "setup: installing nvet-no-such-package with apt-get
setup: apt-get could not install what nvet needs: apt-get install nvet-no-such-package" \
  "apt-get -q update
$APT nvet-no-such-package" \
  run NVET_SETUP_NEED="$MISSING"

machine 0 none
check "root: an optional part the distribution lacks costs the others nothing" 0 \
  "setup: installing nvet-bad-one nvet-good with apt-get
setup: nvet-bad-one not found: the first test skipped (to have it: sudo apt-get install nvet-bad-one)" \
  "apt-get -q update
$APT nvet-bad-one nvet-good
$APT nvet-bad-one
$APT nvet-good" \
  run NVET_SETUP_OPTIONAL="nvet-bad-one cmd nvet-bad-one | the first test
nvet-good cmd nvet-good | the second test"

[ "$failures" = 0 ] && echo "setup script: all cases passed"
exit $((failures > 0))
