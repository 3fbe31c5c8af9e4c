#!/bin/bash
# Builds the fuzz targets with clang in build/fuzz and runs each for SECONDS
# (all at once) on its working corpus build/fuzz/corpus/<target>, which is
# merged from the committed seeds (fuzz/corpus/) and the generated ones
# (fuzz/make_corpus.sh). Prints executions and crashes per target; exits
# non-zero when a target found a crash. Crash inputs land in
# build/fuzz/artifacts/<target>/, logs in build/fuzz/logs/.
#
#   fuzz/run.sh SECONDS [extra libFuzzer options...]
set -euo pipefail
SECS=${1:?usage: fuzz/run.sh SECONDS [libFuzzer options]}
shift
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build/fuzz

SRC=$ROOT
mkdir -p "$BUILD"
CXX=clang++ cmake -S "$SRC" -B "$BUILD" -DNVET_FUZZ=ON -DNVET_SANITIZE=ON -DNVET_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNVET_WERROR=ON >"$BUILD/configure.log"
cmake --build "$BUILD" -j 4 --target config_fuzzer run_fuzzer scan_fuzzer nodediff_fuzzer >"$BUILD/build.log" 2>&1 ||
  { cat "$BUILD/build.log"; exit 2; }

"$ROOT/fuzz/make_corpus.sh" "$BUILD/seeds" >/dev/null
declare -A MAXLEN=([config]=20000 [run]=16000 [scan]=4096 [nodediff]=4096)
pids=()
for t in config run scan nodediff; do
  work=$BUILD/corpus/$t art=$BUILD/artifacts/$t/ log=$BUILD/logs/$t.log
  mkdir -p "$work" "$art" "$BUILD/logs"
  # Inputs that fail while merging are written beside the run's own crashes,
  # never into the current folder.
  "$BUILD/fuzz/${t}_fuzzer" -merge=1 -artifact_prefix="$art" "$work" "$ROOT/fuzz/corpus/$t" "$BUILD/seeds/$t" \
    >"$BUILD/logs/$t.merge.log" 2>&1
  "$BUILD/fuzz/${t}_fuzzer" -max_total_time="$SECS" -max_len="${MAXLEN[$t]}" -timeout=20 \
    -rss_limit_mb=4096 -dict="$ROOT/fuzz/nvet.dict" -artifact_prefix="$art" \
    -print_final_stats=1 "$@" "$work" >"$log" 2>&1 &
  pids+=($!)
done
rc=0
targets=(config run scan nodediff)
for i in 0 1 2 3; do
  t=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  log=$BUILD/logs/$t.log
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  [ -n "$execs" ] || execs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
  echo "== ${t}_fuzzer: ${execs:-?} executions, status $status, corpus $(ls "$BUILD/corpus/$t" | wc -l) files"
  if [ "$status" != 0 ]; then
    rc=1
    for f in "$BUILD/artifacts/$t"/*; do
      [ -f "$f" ] || continue
      echo "-- $f ($(stat -c %s "$f") bytes)"
      xxd "$f" | head -40
    done
    grep -n -A40 -E '^==[0-9]+==ERROR|runtime error|invariant broken|deadly signal|Test unit written' "$log" | head -80
  fi
done
exit $rc
