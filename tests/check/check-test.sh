#!/usr/bin/env bash
# Runs talvix-check on each fixture configuration (cases.txt: name, then NAME=VALUE settings of
# the environment, then arguments) and compares its report and exit code with the recorded ones
# (NAME.report). With --record, records them. Runs in the C.UTF-8 locale unless a case sets
# another; the tool's folder reads as TOOL/ and its version as VERSION in the reports. @HERE@ in
# a setting is this folder, which reads as HERE/ in the reports.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=${TALVIX_CHECK:-$here/../../build/native/bin/talvix-check}
tool_dir=$(cd "$(dirname "$tool")" && pwd)
version=$(sed -n 's/^project(Talvix VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
record=${1:-}
cd "$here"
# A saved document past the plugin's 64 MiB (@BIG@ in cases.txt), made for the run.
big=$(mktemp -d)
trap 'rm -rf "$big"' EXIT
{ printf '{"pad": "'; head -c $((64 * 1024 * 1024)) /dev/zero | tr '\0' x; printf '"}'; } >"$big/big.json"
failed=0
while read -r name args; do
    [ -n "$name" ] || continue
    # The watch (kyr watch on) as the user turned it on or off: off, unless a case says.
    settings=(LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$here/no-such-folder")
    set -- ${args//@BIG@/$big/big.json}
    while [ $# -gt 0 ] && [[ "$1" == *=* ]]; do
        settings+=("${1//@HERE@/$here}")
        shift
    done
    actual=$(env "${settings[@]}" "$tool" "$@" 2>&1; echo "exit: $?")
    actual=$(printf '%s\n' "$actual" | sed -e "s|$tool_dir/|TOOL/|g" -e "s|$big/|BIG/|g" -e "s|^talvix-check $version\$|talvix-check VERSION|" -e "s|$here/|HERE/|g")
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
