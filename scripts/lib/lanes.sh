# Sourced by scripts/test: runs suites side by side in a few lanes. The suites of one share
# (scripts/lib/test-layers) form a chain that one lane runs in order, in the share's Wine prefix
# with one wineserver; every other suite is a chain of its own. Each lane has an Xvfb display
# of its own and takes the longest chain left whenever it is free. Each suite gets a state
# folder (XDG_STATE_HOME: the cores' disk history) and a temporary folder (TMPDIR) of its own;
# the suites of a share share theirs, since Wine finds a prefix's wineserver through it.
# An interruption ends every lane's suite with its processes, the wineservers and the displays.
# shellcheck shell=bash

CHAIN_SHARE=()  # "-" or the share's name
CHAIN_SUITES=() # names, space-separated
CHAIN_SECONDS=()

# make_chains NAME...: the chains of those suites, longest first (measured times of the last
# run where there are some, the table's otherwise).
make_chains() {
    local name share i seconds
    local -A of_share=()
    for name in "$@"; do
        share=${SUITE_SHARE[$name]}
        seconds=$(suite_result "$name" | awk '{ print $3 }')
        seconds=${seconds:-${SUITE_SECONDS[$name]}}
        if [ "$share" != - ] && [ -n "${of_share[$share]:-}" ]; then
            i=${of_share[$share]}
            CHAIN_SUITES[i]+=" $name"
            CHAIN_SECONDS[i]=$((CHAIN_SECONDS[i] + seconds))
            continue
        fi
        i=${#CHAIN_SHARE[@]}
        [ "$share" = - ] || of_share[$share]=$i
        CHAIN_SHARE[i]=$share
        CHAIN_SUITES[i]=$name
        CHAIN_SECONDS[i]=$seconds
    done
    CHAIN_ORDER=()
    while read -r i _; do CHAIN_ORDER+=("$i"); done < <(
        for i in "${!CHAIN_SHARE[@]}"; do echo "$i ${CHAIN_SECONDS[i]}"; done | sort -s -k2,2nr)
}

# next_chain: the index of the next chain no lane has taken; fails when none is left.
next_chain() {
    local n
    n=$({ flock 9 && n=$(cat "$RUN/next") && echo $((n + 1)) >"$RUN/next" && echo "$n"; } 9>>"$RUN/next.lock")
    [ "$n" -lt "${#CHAIN_ORDER[@]}" ] && echo "${CHAIN_ORDER[n]}"
}

# lane_job COMMAND...: the command in the background, in a process group of its own (set -m),
# which lane_end ends whole; its exit code.
lane_job() {
    "$@" &
    JOB=$!
    local rc=0
    wait "$JOB" || rc=$?
    JOB=''
    return "$rc"
}

# run_suite NAME: the suite, its log in LOGS/NAME.log, its tally, its line.
run_suite() {
    local name=$1 log="$LOGS/$1.log" rc=0 start=$SECONDS tally
    rm -f "$LOGS/$name.result"
    rm -rf "${RUN_STATE:?}/$name"
    mkdir -p "$RUN_STATE/$name" "${CHAIN_TMP:-$RUN/tmp/$name}"
    lane_job suite_process "$name" >"$log" 2>&1 </dev/null || rc=$?
    tally=$(suite_tally "$log" "$rc")
    echo "$tally $((SECONDS - start))" >"$LOGS/$name.result"
    suite_report "$name"
}

suite_process() (
    export TMPDIR="${CHAIN_TMP:-$RUN/tmp/$1}" XDG_STATE_HOME="$RUN_STATE/$1"
    [ -z "$CHAIN_PREFIX" ] || TALVIX_WINEPREFIX=$CHAIN_PREFIX wine_env
    eval "${SUITE_COMMAND[$1]}"
)

run_chain() {
    local share=${CHAIN_SHARE[$1]} name
    CHAIN_PREFIX='' CHAIN_TMP=''
    if [ "$share" != - ]; then
        CHAIN_PREFIX=$(share_prefix "$share") CHAIN_TMP=$RUN/tmp/$share
        mkdir -p "$CHAIN_TMP"
        # Made on its first use (a minute), then kept in build/.
        lane_job share_begin </dev/null >"$LANE_DIR/wine-$share.log" 2>&1 || true
    fi
    for name in ${CHAIN_SUITES[$1]}; do
        run_suite "$name"
    done
    end_prefix
}

share_begin() (
    export TMPDIR=$CHAIN_TMP TALVIX_WINEPREFIX=$CHAIN_PREFIX
    wine_begin
)

end_prefix() {
    [ -z "${CHAIN_PREFIX:-}" ] || (export TMPDIR=$CHAIN_TMP WINEPREFIX=$CHAIN_PREFIX && wine_end)
    CHAIN_PREFIX='' CHAIN_TMP=''
}

# lane NUMBER: takes chains until none is left.
lane() {
    set -m
    LANE_DIR=$RUN/lane-$1 JOB='' CHAIN_PREFIX='' CHAIN_TMP='' XVFB_PID=''
    trap lane_end EXIT
    trap 'exit 143' TERM INT HUP
    mkdir -p "$LANE_DIR"
    # The display: Xvfb picks a free number and writes it once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$LANE_DIR/display" >"$LANE_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local i=0
    while [ ! -s "$LANE_DIR/display" ] && [ $((i += 1)) -le 600 ]; do sleep 0.05; done
    [ -s "$LANE_DIR/display" ] || { say "lane $1: Xvfb did not start ($LANE_DIR/xvfb.log)"; exit 1; }
    DISPLAY=":$(cat "$LANE_DIR/display")"
    export DISPLAY
    local chain
    while chain=$(next_chain); do
        run_chain "$chain"
    done
}

# The suite that runs (asked to end, then killed after 20 s), the share's wineservers, the display.
lane_end() {
    local i=0
    if [ -n "${JOB:-}" ]; then
        kill -TERM -- "-$JOB" 2>/dev/null || true
        while kill -0 -- "-$JOB" 2>/dev/null && [ $((i += 1)) -le 200 ]; do sleep 0.1; done
        kill -KILL -- "-$JOB" 2>/dev/null || true
    fi
    end_prefix
    [ -z "${XVFB_PID:-}" ] || kill "$XVFB_PID" 2>/dev/null || true
}

# run_lanes LANES NAME...: those suites in at most LANES lanes; the tally's status.
run_lanes() {
    local lanes=$1 l start=$SECONDS
    shift
    RUN_SUITES=("$@") LANE_PIDS=()
    make_chains "$@"
    # Taken for the order; from now on a suite has a result only once it has run again.
    for l in "$@"; do rm -f "$LOGS/$l.result"; done
    [ "$lanes" -le "${#CHAIN_ORDER[@]}" ] || lanes=${#CHAIN_ORDER[@]}
    RUN=$(mktemp -d "${TMPDIR:-/tmp}/talvix-test.XXXXXX")
    RUN_STATE="$TOP/build/test-state"
    mkdir -p "$LOGS" "$RUN_STATE"
    echo 0 >"$RUN/next"
    echo "test: $# suites in ${#CHAIN_ORDER[@]} chains, $lanes side by side"
    trap stop_lanes INT TERM HUP
    for ((l = 1; l <= lanes; l++)); do
        lane "$l" &
        LANE_PIDS+=($!)
    done
    for l in "${LANE_PIDS[@]}"; do wait "$l" || true; done
    trap - INT TERM HUP
    rm -rf "$RUN"
    echo "test: $# suites in $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s"
    finish_suites "$@"
}

# On an interruption: each lane ends its suite and what it started; then no wineserver of this
# tree's prefixes stays behind (each found through the temporary folder it was started with),
# and the tally says what ran.
stop_lanes() {
    local prefix tmp
    trap '' INT TERM HUP
    say "test: interrupted; ending the suites that run"
    kill -TERM "${LANE_PIDS[@]}" 2>/dev/null || true
    wait "${LANE_PIDS[@]}" 2>/dev/null || true
    for tmp in "$RUN"/tmp/*/; do
        for prefix in "$TOP"/build/wineprefix*/; do
            TMPDIR=${tmp%/} WINEPREFIX=${prefix%/} wineserver -k >/dev/null 2>&1 || true
        done
    done
    rm -rf "$RUN"
    finish_suites "${RUN_SUITES[@]}" || true
    exit 130
}
