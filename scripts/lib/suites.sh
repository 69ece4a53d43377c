# Sourced by scripts/test: runs test programs and keeps the tally.
# shellcheck shell=bash

PASSED=0
FAILED=0
FAILED_SUITES=()
LOGS="$TOP/build/test-logs"
mkdir -p "$LOGS"

# run_suite NAME COMMAND...: a GoogleTest program (or any program: exit 0 counts as one pass).
run_suite() {
    local name=$1
    shift
    local log="$LOGS/$name.log"
    local rc=0
    "$@" >"$log" 2>&1 || rc=$?
    local passed failed
    passed=$(grep -a -E '^\[  PASSED  \] [0-9]+ test' "$log" | tail -n 1 | grep -o -E '[0-9]+' | head -n 1 || true)
    failed=$(grep -a -E '^\[  FAILED  \] [0-9]+ test' "$log" | tail -n 1 | grep -o -E '[0-9]+' | head -n 1 || true)
    passed=${passed:-0}
    failed=${failed:-0}
    if [ -z "$(grep -a -E '^\[  PASSED  \]' "$log" || true)" ] && [ "$failed" -eq 0 ]; then
        # Not a GoogleTest program, or it died before its summary.
        if [ $rc -eq 0 ]; then passed=1; else failed=1; fi
    elif [ $rc -ne 0 ] && [ "$failed" -eq 0 ]; then
        failed=1
    fi
    PASSED=$((PASSED + passed))
    FAILED=$((FAILED + failed))
    if [ "$failed" -gt 0 ]; then
        FAILED_SUITES+=("$name")
        printf 'FAIL  %-28s %4d passed %4d failed   (%s)\n' "$name" "$passed" "$failed" "$log"
        grep -a -E '^\[  FAILED  \] [A-Za-z]|Failure|error:' "$log" | head -n 20 | sed 's/^/      /'
    else
        printf 'ok    %-28s %4d passed\n' "$name" "$passed"
    fi
}

finish_suites() {
    echo "test: $PASSED passed, $FAILED failed${FAILED_SUITES:+ (${FAILED_SUITES[*]})}"
    [ "$FAILED" -eq 0 ]
}
