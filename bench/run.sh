#!/usr/bin/env bash
# Benchmark of nvet: throughput on a real nodelist and on generated ones.
#
#   bench/run.sh [REAL_NODELIST]     throughput: a real list (the argument or
#                                    NVET_REAL_NODELIST; left out when none is
#                                    given), 30 MB and 300 MB generated lists
#   bench/run.sh scaling             200,000-node net and 100,000 hubs vs half size
#   bench/run.sh hostile             the hostile-input probes (bench/gen_hostile.py):
#                                    time, peak memory and report size of each
#   bench/run.sh --floor=DIR [REAL]  throughput, then nvet against the floor pass
#                                    (DIR holds floor.cpp and bignl.py)
#   bench/run.sh --floor=DIR floor REAL   the floor comparison alone
#   bench/run.sh fts [REAL]          the run with --fts against the classic run, on
#                                    the real list and the 30 MB generated one
#
# Environment: NVET (program, default build/release/nvet), NVET_CFG
# (configuration, default the shipped nvet.cfg), NVET_BENCH_CACHE (generated
# files and outputs, default /tmp/nvet-bench), RUNS (timings per figure, default 3),
# NVET_FLOOR_DIR (like --floor=DIR), PAIRS (nvet/floor pairs per input, default 7).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
NVET=${NVET:-$ROOT/build/release/nvet}
CFG=${NVET_CFG:-$ROOT/nvet.cfg}
CACHE=${NVET_BENCH_CACHE:-/tmp/nvet-bench}
RUNS=${RUNS:-3}
GEN=$HERE/gen_nodelist.py
MODE=throughput
REAL=${NVET_REAL_NODELIST:-}
FLOOR_DIR=${NVET_FLOOR_DIR:-}
PAIRS=${PAIRS:-7}
if [[ ${1:-} == --floor=* ]]; then FLOOR_DIR=${1#--floor=}; shift; fi
if [[ ${1:-} == scaling || ${1:-} == floor || ${1:-} == hostile || ${1:-} == fts ]]; then MODE=$1; shift; fi
if [[ $MODE != scaling && $MODE != hostile && -n ${1:-} ]]; then REAL=$1; fi

[[ -x $NVET ]] || { echo "no program at $NVET (build it or set NVET=path)" >&2; exit 2; }
[[ -f $CFG ]] || { echo "no configuration at $CFG" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed for the peak memory" >&2; exit 2; }
mkdir -p "$CACHE/out"

# The cache names carry a checksum of the generator, so a changed generator
# gives new files instead of stale ones.
read -r GENSUM _ < <(cksum "$GEN")

# gen NAME ARGS...: generate $CACHE/NAME-<sum>.ndl once; prints its path.
gen() {
    local name=$1; shift
    local f=$CACHE/$name-$GENSUM.ndl
    if [[ ! -s $f ]]; then
        echo "generating $name ..." >&2
        python3 "$GEN" "$@" --out "$f.tmp" >&2
        mv "$f.tmp" "$f"
    fi
    printf '%s\n' "$f"
}

now_us() { local t=$EPOCHREALTIME; printf '%s' "${t//[!0-9]/}"; }

# best OUT ERR CMD...: runs CMD $RUNS times under /usr/bin/time; sets BEST_US
# (shortest wall time, microseconds), PEAK_KB (largest resident set) and RC.
best() {
    local out=$1 err=$2; shift 2
    local i t0 t1 kb
    BEST_US=0 PEAK_KB=0 RC=0
    for ((i = 0; i < RUNS; i++)); do
        t0=$(now_us)
        /usr/bin/time -f '%M' -o "$CACHE/time.txt" "$@" >"$out" 2>"$err" || RC=$?
        t1=$(now_us)
        kb=$(tail -n 1 "$CACHE/time.txt")
        ((t1 - t0 < BEST_US || BEST_US == 0)) && BEST_US=$((t1 - t0))
        ((kb > PEAK_KB)) && PEAK_KB=$kb
    done
    return 0
}

# dec2 N: N/100 with two decimals.
dec2() { local n=$1; printf '%d.%02d' $((n / 100)) $((n % 100)); }
# ratio100 A B: 100*A/B, rounded.
ratio100() { printf '%d' $(((200 * $1 / $2 + 1) / 2)); }

header() {
    printf '%-16s %10s %10s %8s %11s %9s %9s %7s\n' \
        input size nvet MB/s lines/s "peak RSS" "wc -l" nvet/wc
}

# measure LABEL FILE: one result line; sets T_US and SIZE for the caller.
measure() {
    local label=$1 file=$2 base=$CACHE/out/$1
    local lines size wc_us
    size=$(wc -c <"$file")
    lines=$(wc -l <"$file")
    best /dev/null "$base.wc.err" wc -l "$file"
    wc_us=$BEST_US
    best "$base.report" "$base.console" "$NVET" -a -p -h -k "-c$CFG" "$file"
    T_US=$BEST_US SIZE=$size
    printf '%-16s %7s MB %8s s %8s %11d %6d MB %7s s %7s\n' "$label" \
        "$(dec2 $((size / 10000)))" "$(printf '%d.%03d' $((T_US / 1000000)) $((T_US / 1000 % 1000)))" \
        "$(dec2 $((size * 100 / T_US)))" $((lines * 1000000 / T_US)) $(((PEAK_KB + 512) / 1024)) \
        "$(printf '%d.%03d' $((wc_us / 1000000)) $((wc_us / 1000 % 1000)))" \
        "$(dec2 "$(ratio100 "$T_US" "$wc_us")")"
    if ((RC != 0)); then
        echo "    !! nvet ended with status $RC (see $base.console)"
    fi
    # nvet's own totals, as a check that it read what was generated.
    local tot
    tot=$(grep -a -e '-Totals-' "$base.report" || true)
    printf '    %d lines, nvet totals: %s\n' "$lines" "${tot:-none (no error totals in the report)}"
}

# median N...: the middle value (the lower middle for an even count).
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
# ms1 US: microseconds as milliseconds with one decimal.
ms1() { printf '%d.%d' $(($1 / 1000)) $(($1 / 100 % 10)); }

# wall OUT ERR CMD...: one run, timed without /usr/bin/time in between (its
# start would add the same milliseconds to both sides); sets WALL_US, and RC
# when the command fails.
wall() {
    local out=$1 err=$2; shift 2
    local t0 t1
    t0=$(now_us)
    "$@" >"$out" 2>"$err" || RC=$?
    t1=$(now_us)
    WALL_US=$((t1 - t0))
}

# peak_mb OUT ERR CMD...: the maximum resident set of one run, in MB.
peak_mb() {
    local out=$1 err=$2; shift 2
    /usr/bin/time -f '%M' -o "$CACHE/time.txt" "$@" >"$out" 2>"$err" || RC=$?
    printf '%d' $((($(tail -n 1 "$CACHE/time.txt") + 512) / 1024))
}

# pair LABEL FILE: nvet and the floor pass in turn, $PAIRS times each (after
# one run of each not counted); prints the medians and the median of the
# ratios pair by pair, which holds when the machine's speed drifts.
pair() {
    local label=$1 file=$2 base=$CACHE/out/$1.floor
    local i size nv=() fl=() ra=() nvet_mb floor_mb
    local nvet_cmd=("$NVET" -a -p -h -k "-c$CFG" "$file")
    size=$(wc -c <"$file")
    RC=0
    nvet_mb=$(peak_mb "$base.report" "$base.console" "${nvet_cmd[@]}")
    floor_mb=$(peak_mb "$base.out" /dev/null "$FLOOR" "$file")
    for ((i = 0; i < PAIRS; i++)); do
        wall "$base.report" "$base.console" "${nvet_cmd[@]}"
        nv+=("$WALL_US")
        wall "$base.out" /dev/null "$FLOOR" "$file"
        fl+=("$WALL_US")
        ra+=("$(ratio100 "${nv[i]}" "$WALL_US")")
    done
    printf '%-16s %7s MB %9s ms %9s ms %10s %6d MB %6d MB\n' "$label" \
        "$(dec2 $((size / 10000)))" "$(ms1 "$(median "${nv[@]}")")" "$(ms1 "$(median "${fl[@]}")")" \
        "$(dec2 "$(median "${ra[@]}")")" "$nvet_mb" "$floor_mb"
    if ((RC != 0)); then
        echo "    !! a run ended with status $RC (see $base.console)"
    fi
}

# floor_comparison: nvet beside the floor pass (one allocation-free pass that
# splits the lines, finds the seventh comma and hashes every flag), on the real
# nodelist and on 20 copies of it with the zones renumbered per copy.
floor_comparison() {
    if [[ -z $FLOOR_DIR ]]; then
        echo "floor comparison left out: give --floor=DIR or NVET_FLOOR_DIR (the folder of floor.cpp and bignl.py)"
        return 0
    fi
    if [[ ! -f $FLOOR_DIR/floor.cpp || ! -f $FLOOR_DIR/bignl.py ]]; then
        echo "floor comparison left out: no floor.cpp and bignl.py in $FLOOR_DIR"
        return 0
    fi
    if [[ -z $REAL ]]; then
        echo "floor comparison left out: it needs the real nodelist (argument or NVET_REAL_NODELIST)"
        return 0
    fi
    local fsum bsum rsum big
    read -r fsum _ < <(cksum "$FLOOR_DIR/floor.cpp")
    FLOOR=$CACHE/floor-$fsum
    if [[ ! -x $FLOOR ]]; then
        g++ -O2 -o "$FLOOR.tmp" "$FLOOR_DIR/floor.cpp"
        mv "$FLOOR.tmp" "$FLOOR"
    fi
    read -r bsum _ < <(cksum "$FLOOR_DIR/bignl.py")
    read -r rsum _ < <(cksum "$REAL")
    big=$CACHE/real-x20-$bsum-$rsum.ndl
    if [[ ! -s $big ]]; then
        echo "making 20 copies of the real nodelist ..." >&2
        python3 "$FLOOR_DIR/bignl.py" "$REAL" 20 "$big.tmp"
        mv "$big.tmp" "$big"
    fi
    echo "nvet against the floor pass (floor.cpp, g++ -O2): medians of $PAIRS runs each, in turn;"
    echo "nvet/floor is the median of the ratios pair by pair; peak RSS of one more run each"
    printf '%-16s %10s %12s %12s %10s %9s %9s\n' input size nvet floor nvet/floor "nvet RSS" "floor RSS"
    pair real "$REAL"
    pair real-x20 "$big"
}

# fts_pair LABEL FILE: the run with --fts and the classic run in turn, $PAIRS
# times each (after one run of each not counted); the medians and the median
# of the ratios pair by pair.
fts_pair() {
    local label=$1 file=$2 base=$CACHE/out/$1.fts
    local i size fts=() cls=() ra=()
    local classic_cmd=("$NVET" -a -p -h -k "-c$CFG" "$file")
    local fts_cmd=("$NVET" --fts -a -p -h -k "-c$CFG" "$file")
    size=$(wc -c <"$file")
    RC=0
    wall "$base.report" "$base.console" "${fts_cmd[@]}"
    wall "$base.classic.report" "$base.classic.console" "${classic_cmd[@]}"
    for ((i = 0; i < PAIRS; i++)); do
        wall "$base.report" "$base.console" "${fts_cmd[@]}"
        fts+=("$WALL_US")
        wall "$base.classic.report" "$base.classic.console" "${classic_cmd[@]}"
        cls+=("$WALL_US")
        ra+=("$(ratio100 "${fts[i]}" "$WALL_US")")
    done
    printf '%-16s %7s MB %9s ms %9s ms %10s\n' "$label" "$(dec2 $((size / 10000)))" \
        "$(ms1 "$(median "${fts[@]}")")" "$(ms1 "$(median "${cls[@]}")")" "$(dec2 "$(median "${ra[@]}")")"
    if ((RC != 0)); then
        echo "    !! a run ended with status $RC (see $base.console)"
    fi
}

# fts_comparison: the cost of the standards' rules.
fts_comparison() {
    echo "nvet --fts against the classic run: medians of $PAIRS runs each, in turn;"
    echo "fts/classic is the median of the ratios pair by pair"
    printf '%-16s %10s %12s %12s %11s\n' input size "--fts" classic fts/classic
    if [[ -n $REAL ]]; then fts_pair real "$REAL"; fi
    fts_pair gen-30mb "$(gen gen-30mb --size-mb 30)"
}

# hostile: each probe of gen_hostile.py with its own switches and
# configuration; the report goes to a file so that its size can be shown.
hostile() {
    local hsum dir probe args size
    read -r hsum _ < <(cksum "$HERE/gen_hostile.py")
    dir=$CACHE/hostile-$hsum
    if [[ ! -s $dir/many-flags/nodelist ]]; then
        echo "generating the hostile probes ..." >&2
        rm -rf "$dir.tmp"
        python3 "$HERE/gen_hostile.py" "$dir.tmp"
        mv "$dir.tmp" "$dir"
    fi
    printf '%-14s %-8s %10s %10s %9s %12s\n' probe switches size nvet "peak RSS" report
    for probe in numbers hub-phones patterns exclusive cache-cliff field-memory many-flags; do
        read -r args <"$dir/$probe/args"
        size=$(wc -c <"$dir/$probe/nodelist")
        # shellcheck disable=SC2086
        best "$CACHE/out/$probe.report" "$CACHE/out/$probe.console" \
            "$NVET" $args "-c$dir/$probe/nvet.cfg" "$dir/$probe/nodelist"
        printf '%-14s %-8s %7s MB %8s s %6d MB %9s MB\n' "$probe" "$args" "$(dec2 $((size / 10000)))" \
            "$(printf '%d.%03d' $((BEST_US / 1000000)) $((BEST_US / 1000 % 1000)))" $(((PEAK_KB + 512) / 1024)) \
            "$(dec2 $(($(wc -c <"$CACHE/out/$probe.report") / 10000)))"
        if ((RC != 0)); then
            echo "    !! nvet ended with status $RC: $(tail -c 200 "$CACHE/out/$probe.console" | tr -d '\b' | tail -n 1)"
        fi
    done
}

echo "nvet benchmark: $NVET"
if [[ $MODE == hostile ]]; then
    echo "hostile-input probes; best of $RUNS runs; MB = 10^6 bytes"
    echo "outputs in $CACHE/out"
    echo
    hostile
    exit 0
fi
if [[ $MODE == floor || $MODE == fts ]]; then
    echo "switches -a -p -h -k -c$CFG; MB = 10^6 bytes"
else
    echo "switches -a -p -h -k -c$CFG; best of $RUNS runs; MB = 10^6 bytes"
fi
echo "outputs in $CACHE/out (report and console of the last run per input)"
echo

if [[ -n $REAL && ! -f $REAL ]]; then echo "no real nodelist at $REAL" >&2; exit 2; fi
if [[ $MODE == floor ]]; then
    floor_comparison
elif [[ $MODE == fts ]]; then
    fts_comparison
elif [[ $MODE == throughput ]]; then
    G30=$(gen gen-30mb --size-mb 30)
    G300=$(gen gen-300mb --size-mb 300)
    header
    if [[ -n $REAL ]]; then measure real "$REAL"; fi
    measure gen-30mb "$G30"
    T30=$T_US S30=$SIZE
    measure gen-300mb "$G300"
    T300=$T_US S300=$SIZE
    # time per MB of the 300 MB file over time per MB of the 30 MB file
    r=$(((T300 * S30 * 200 / (T30 * S300) + 1) / 2))
    echo
    echo "per-MB time 300 MB / 30 MB: $(dec2 "$r")  (1.00 = linear)"
    echo
    floor_comparison
    echo
    fts_comparison
else
    N200=$(gen net-200k --net-nodes 200000)
    N100=$(gen net-100k --net-nodes 100000)
    H100=$(gen hubs-100k --hubs-only --hubs 100000)
    H50=$(gen hubs-50k --hubs-only --hubs 50000)
    header
    measure net-100k "$N100"; TN1=$T_US
    measure net-200k "$N200"; TN2=$T_US
    measure hubs-50k "$H50"; TH1=$T_US
    measure hubs-100k "$H100"; TH2=$T_US
    echo
    echo "time ratio 200,000-node net / 100,000-node net: $(dec2 "$(ratio100 "$TN2" "$TN1")")  (2.00 = linear)"
    echo "time ratio 100,000 hubs / 50,000 hubs:          $(dec2 "$(ratio100 "$TH2" "$TH1")")  (2.00 = linear)"
fi
