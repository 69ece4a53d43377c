#!/usr/bin/env bash
# Runs talvix-check on each fixture configuration (cases.txt: name, arguments) and compares
# its report and exit code with the recorded ones (NAME.report). With --record, records them.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=${TALVIX_CHECK:-$here/../../build/native/bin/talvix-check}
record=${1:-}
cd "$here"
failed=0
while read -r name args; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    actual=$("$tool" $args 2>&1; echo "exit: $?")
    if [ "$record" = "--record" ]; then
        printf '%s\n' "$actual" >"$name.report"
    elif ! diff -u "$name.report" <(printf '%s\n' "$actual"); then
        echo "FAIL: $name"
        failed=1
    else
        echo "ok: $name"
    fi
done <cases.txt
exit $failed
