#!/usr/bin/env bash
# Checks that a Debian or Ubuntu machine has what `make run` or `make test`
# needs, and installs what is missing with apt-get.
#
#   tools/setup.sh run     what building nvet needs
#   tools/setup.sh test    that, and what the tests need
#
# Missing parts are installed when the script runs as root or `sudo -n` works.
# Without those rights a missing required part stops the script (exit 1) with
# one line naming the apt-get command to run; a missing optional part is
# skipped with a message and the script ends with 0.
#
# The lists below are all there is to extend. Each line: the Debian packages
# (comma-separated), how to see that they are there, and for an optional part
# what is skipped without it. Probes:
#   cmd NAME       a program NAME on the PATH
#   file PATH      the file PATH exists
#   py MODULE      python3 imports MODULE
#   cmake          cmake at least the version CMakeLists.txt requires
#   fuzzer         clang++ builds with libFuzzer
# NVET_SETUP_NEED and NVET_SETUP_OPTIONAL add lines of the same form to the
# required and optional lists of both commands (for trying the script out).
set -u

NEED_RUN='
g++                   cmd g++
cmake                 cmake
libarchive-dev        file /usr/include/archive.h
'
NEED_TEST='
libgtest-dev          file /usr/include/gtest/gtest.h
python3               cmd python3
python3-html5lib      py html5lib
zip                   cmd zip
unzip                 cmd unzip
bzip2                 cmd bzip2
xz-utils              cmd xz
p7zip-full            cmd 7z
jlha-utils            cmd lha
zlib1g-dev            file /usr/include/zlib.h
libbz2-dev            file /usr/include/bzlib.h
liblzma-dev           file /usr/include/lzma.h
libzstd-dev           file /usr/include/zstd.h
liblz4-dev            file /usr/include/lz4.h
nettle-dev            file /usr/include/nettle/nettle-types.h
'
OPTIONAL_TEST='
valgrind              cmd valgrind    | the valgrind test
clang,libclang-rt-dev fuzzer          | the clang++ build and the fuzz targets
chromium              cmd chromium    | the browser test of the HTML report
lintian               cmd lintian     | the lintian check of the package
dpkg-dev              cmd dpkg-shlibdeps | the check of the Debian package
arj                   cmd arj         | the test of a real ARJ file
'

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TARGET=${1:-}
case $TARGET in
  run) NEED=$NEED_RUN OPTIONAL= ;;
  test) NEED=$NEED_RUN$NEED_TEST OPTIONAL=$OPTIONAL_TEST ;;
  *) echo "usage: tools/setup.sh run|test" >&2; exit 2 ;;
esac
NEED=$NEED${NVET_SETUP_NEED:+$'\n'$NVET_SETUP_NEED}
OPTIONAL=$OPTIONAL${NVET_SETUP_OPTIONAL:+$'\n'$NVET_SETUP_OPTIONAL}

say() { echo "setup: $*" >&2; }

CMAKE_MIN=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")

# True when version $1 is at least $2.
version_at_least() { [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -n 1)" = "$2" ]; }

# True when the part probed by "$1 $2" is there.
have() {
  case $1 in
    cmd) command -v "$2" >/dev/null 2>&1 ;;
    file) [ -e "$2" ] ;;
    py)
      local py
      for py in python3 /usr/bin/python3; do
        command -v "$py" >/dev/null 2>&1 && "$py" -c "import $2" >/dev/null 2>&1 && return 0
      done
      return 1 ;;
    cmake)
      command -v cmake >/dev/null 2>&1 || return 1
      version_at_least "$(cmake --version | sed -n '1s/[^0-9]*\([0-9][0-9.]*\).*/\1/p')" "$CMAKE_MIN" ;;
    fuzzer)
      command -v clang++ >/dev/null 2>&1 || return 1
      local out rc
      out=$(mktemp) || return 1
      printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' |
        clang++ -x c++ -fsanitize=fuzzer - -o "$out" >/dev/null 2>&1
      rc=$?
      rm -f "$out"
      return $rc ;;
    *) say "unknown probe '$1'"; return 1 ;;
  esac
}

# Prints the packages of the lines of list $1 whose part is missing, one line
# each: "packages|what is skipped".
missing() {
  local pkgs kind arg why
  while IFS= read -r line; do
    line=${line%%#*}
    [ -n "${line// /}" ] || continue
    why=
    case $line in *'|'*) why=${line#*|}; why=${why# }; line=${line%%|*} ;; esac
    read -r pkgs kind arg <<<"$line"
    have "$kind" "${arg:-}" || echo "${pkgs//,/ }|$why"
  done <<<"$1"
}

packages_of() { local l; while IFS= read -r l; do [ -n "$l" ] && printf '%s ' "${l%%|*}"; done <<<"$1"; }

need_missing=$(missing "$NEED")
optional_missing=$(missing "$OPTIONAL")
[ -z "$need_missing$optional_missing" ] && exit 0

APT=()
if [ "$(id -u)" = 0 ]; then
  APT=(env DEBIAN_FRONTEND=noninteractive apt-get)
elif command -v sudo >/dev/null 2>&1 && sudo -n true >/dev/null 2>&1; then
  APT=(sudo -n env DEBIAN_FRONTEND=noninteractive apt-get)
fi

if [ ${#APT[@]} -gt 0 ]; then
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  # apt-get's output is shown only when it fails.
  apt() {
    "${APT[@]}" -q "$@" >"$log" 2>&1 && return 0
    tail -n 5 "$log" >&2
    return 1
  }
  install() { apt install -y --no-install-recommends "$@"; }
  say "installing $(packages_of "$need_missing$optional_missing")with apt-get"
  apt update || say "apt-get update failed; trying the install anyway"
  # shellcheck disable=SC2046
  [ -z "$need_missing" ] || install $(packages_of "$need_missing")
  if [ -n "$optional_missing" ]; then
    # shellcheck disable=SC2046
    install $(packages_of "$optional_missing") || {
      # One that the distribution does not have must not cost the others.
      while IFS= read -r l; do
        # shellcheck disable=SC2086
        [ -n "$l" ] && install ${l%%|*}
      done <<<"$optional_missing"
    }
  fi
  need_missing=$(missing "$NEED")
  optional_missing=$(missing "$OPTIONAL")
fi

while IFS= read -r l; do
  [ -n "$l" ] || continue
  say "${l%%|*} not found: ${l#*|} skipped (to have it: sudo apt-get install ${l%%|*})"
done <<<"$optional_missing"
if [ -n "$need_missing" ]; then
  pkgs=$(packages_of "$need_missing")
  pkgs=${pkgs% }
  old=
  if command -v cmake >/dev/null 2>&1 && ! have cmake; then
    old=" (cmake $(cmake --version | sed -n '1s/[^0-9]*\([0-9][0-9.]*\).*/\1/p') is older than $CMAKE_MIN)"
  fi
  if [ ${#APT[@]} -gt 0 ]; then
    say "apt-get could not install what nvet needs$old: apt-get install $pkgs"
  else
    say "nvet needs $pkgs$old: run  sudo apt-get install $pkgs"
  fi
  exit 1
fi
exit 0
