#!/usr/bin/env bash
# The stand-in as Double Commander's threads use the module: a second thread reads the Value
# column of every entry in a loop while the first lists and refreshes, and while it copies a
# section and the whole drive out. Every read must be the value listed before, or empty
# between a refresh and the next listing; the copies must name no file that fails.
#   value-thread-test.sh native|win64|win32
# native: the native build's module and stand-in, with the address and undefined-behaviour
# sanitizers; win64, win32: the Windows modules under Wine (the caller runs wine_begin).
set -euo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
kind=$1
bin="$TOP/build/$kind/bin"
case $kind in
native) host=("$bin/wfxhost") module=Talvix.wfx core=kyr fake=fakecore sep=/ ;;
win64) host=(wine "$bin/wfxhost.exe") module=Talvix.wfx64 core=kyr.exe fake=fakecore.exe sep='\' ;;
win32) host=(wine "$bin/wfxhost32.exe") module=Talvix.wfx core=kyr.exe fake=fakecore.exe sep='\' ;;
*) echo "usage: $0 native|win64|win32" >&2 && exit 2 ;;
esac

work=$(mktemp -d "$TOP/build/value-thread.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plugin/core" "$work/out"
cp "$bin/$module" "$work/plugin/"
cp "$bin/$fake" "$work/plugin/core/$core"
cat >"$work/plugin/talvix.json" <<'JSON'
{"lists": [
  {"id": "Vol", "cmd": ["r"], "timelimit": 10000, "waittimer": 20, "contents": [
    {"path": ["v"], "primary": ["n"], "display": "shown", "values": [{"id": "n"}, {"id": "shown"}]}]},
  {"id": "Plain", "cmd": ["r"], "timelimit": 10000, "waittimer": 20, "contents": [
    {"id": "Host", "values": [{"id": "k"}]}]}]}
JSON
printf '%s' '{"k": "v", "v": [{"n": "A", "shown": 42}, {"n": "B", "shown": 7}, {"n": "C", "shown": "x"}]}' \
    >"$work/plugin/core/doc.json"
printf 'connect\nwritefile doc.json 4096\n' >"$work/plugin/core/behaviour.txt"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# run ARGS...: the stand-in with its value thread; its output, checked.
run() {
    local out
    out=$("${host[@]}" "$work/plugin/$module" "$@" --value-thread 2>&1 | tr -d '\r') ||
        fail "wfxhost $* ended with $?: $out"
    printf '%s\n' "$out"
    grep -qE '^value thread: [1-9][0-9]* reads, 0 wrong$' <<<"$out" ||
        fail "wfxhost $*: the value thread read wrong values or none"
}

out=$(run refresh 40)
grep -q '^refresh: 40 rounds' <<<"$out" || fail "the refreshes did not all run: $out"
echo "ok: 40 refreshes with the Value column read on a second thread"

# Overflow traps on the first thread, as on Double Commander for Windows' UI thread.
out=$(run refresh 20 --unmask-overflow)
grep -q '^refresh: 20 rounds' <<<"$out" || fail "the refreshes with overflow unmasked did not all run: $out"
echo "ok: 20 refreshes with overflow trapping on the first thread"

for folder in "${sep}Local${sep}Vol" "${sep}Local"; do
    out=$(run copy "$folder" "$work/out")
    grep -q '^copy: [1-9][0-9]* files, 0 failed$' <<<"$out" || fail "copying $folder: $out"
    ! grep -q '~UPDATE~' <<<"$out" || fail "copying $folder asked for a command entry: $out"
    echo "ok: copying $folder while the Value column is read: $(grep '^copy:' <<<"$out")"
done
