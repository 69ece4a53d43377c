# Sourced by scripts/test: the layers and suites of scripts/lib/test-layers, a suite's run and
# its tally.
# shellcheck shell=bash

LOGS="$TOP/build/test-logs"
LAYERS=()         # "NUMBER NAME", in order
SUITES=()         # names, in order
declare -A SUITE_LAYER SUITE_SHARE SUITE_PRESETS SUITE_SECONDS SUITE_COMMAND

# The table's two words (scripts/lib/test-layers).
layer() { LAYERS+=("$1 $2"); }
suite() {
    local name=$1
    SUITES+=("$name")
    SUITE_LAYER[$name]=${LAYERS[-1]}
    SUITE_SHARE[$name]=$2
    SUITE_PRESETS[$name]=${3//,/ }
    SUITE_SECONDS[$name]=$4
    shift 4
    SUITE_COMMAND[$name]=$(printf '%q ' "$@")
}

# share_prefix SHARE: the Wine prefix of a share's suites; the test layers' own is build/wineprefix
# (or TALVIX_WINEPREFIX), and every other share has one beside it.
share_prefix() {
    if [ "$1" = wine ]; then echo "${TALVIX_WINEPREFIX:-$TOP/build/wineprefix}"; else echo "$TOP/build/wineprefix-$1"; fi
}

# A suite's tally is kept in LOGS/NAME.result: "PASSED FAILED SECONDS".
suite_result() { cat "$LOGS/$1.result" 2>/dev/null || true; }

# suite_tally LOG RC: "PASSED FAILED" of a GoogleTest program's log (any other program: exit 0
# counts as one pass).
suite_tally() {
    local log=$1 rc=$2 passed failed
    passed=$(grep -a -E '^\[  PASSED  \] [0-9]+ test' "$log" | tail -n 1 | grep -o -E '[0-9]+' | head -n 1 || true)
    failed=$(grep -a -E '^\[  FAILED  \] [0-9]+ test' "$log" | tail -n 1 | grep -o -E '[0-9]+' | head -n 1 || true)
    passed=${passed:-0}
    failed=${failed:-0}
    if [ -z "$(grep -a -E '^\[  PASSED  \]' "$log" || true)" ] && [ "$failed" -eq 0 ]; then
        # Not a GoogleTest program, or it died before its summary.
        if [ "$rc" -eq 0 ]; then passed=1; else failed=1; fi
    elif [ "$rc" -ne 0 ] && [ "$failed" -eq 0 ]; then
        failed=1
    fi
    echo "$passed $failed"
}

# say TEXT: one block of lines, never mixed into another lane's.
say() {
    { flock 9 && printf '%s\n' "$1"; } 9>>"$RUN/print.lock"
}

# suite_report NAME: its ok or FAIL line, with the log's lines about the failure.
suite_report() {
    local name=$1 passed failed seconds text
    read -r passed failed seconds < <(suite_result "$name")
    if [ "$failed" -gt 0 ]; then
        text=$(printf 'FAIL  %-28s %4d passed %4d failed %5d s   (%s)\n' "$name" "$passed" "$failed" "$seconds" "$LOGS/$name.log"
            grep -a -E '^\[  FAILED  \] [A-Za-z]|Failure|error:' "$LOGS/$name.log" | head -n 20 | sed 's/^/      /')
    else
        text=$(printf 'ok    %-28s %4d passed %11d s\n' "$name" "$passed" "$seconds")
    fi
    say "$text"
}

# finish_suites NAME...: the final tally of those suites; a suite with no result (the run ended
# before it did) counts as failed.
finish_suites() {
    local name passed failed seconds all_passed=0 all_failed=0 failed_suites=()
    for name in "$@"; do
        if ! read -r passed failed seconds < <(suite_result "$name"); then
            passed=0 failed=1
        fi
        all_passed=$((all_passed + passed))
        all_failed=$((all_failed + failed))
        [ "$failed" -eq 0 ] || failed_suites+=("$name")
    done
    echo "test: $all_passed passed, $all_failed failed${failed_suites:+ (${failed_suites[*]})}"
    [ "$all_failed" -eq 0 ]
}
