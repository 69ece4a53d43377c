#!/usr/bin/env bash
# The Linux module in the real Double Commander, in each version we support: the system's
# (1.0.10) and the Debian 13 tree's (1.1.22) that scripts/setup makes. The module is registered
# in a fresh configuration and opened through vfs:/; then every check below runs against it. The
# core is the fake one, serving a recorded document, so that the tree is known.
#
# usage: doublecmd-test.sh [system|1.1]...   (no argument: both)
#
# Each check is a function that starts with the panel in /Local/Disks and leaves it there;
# CHECKS run in every version, DEFAULT_VIEW_CHECKS where the host takes the module's default
# view (from 1.1 on). A failing check ends its version's run.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
. "$TOP/scripts/lib/doublecmd.sh"

module="$TOP/out/Talvix-linux/Talvix.wfx"
bin="$TOP/build/linux/bin"
for f in "$module" "$bin/wfxhost" "$bin/fakecore"; do
    [ -f "$f" ] || dc_fail "$f is missing: build the linux preset first"
done

DISKS="wfx://Talvix/Local/Disks"
ITEM="/Local/Disks/sda Samsung SSD 860"

# plugin_folder DIR: the module, the default configuration and the fake core with its document.
plugin_folder() {
    mkdir -p "$1/core"
    cp "$module" "$1/Talvix.wfx"
    cp "$TOP/dist/talvix-linux.json" "$1/talvix.json"
    cp "$bin/fakecore" "$1/core/kyr"
    cp "$TOP/tests/fixtures/kyr-linux-two-disks.json" "$1/core/document.json"
    printf 'connect\nwritefile document.json 4096\n' >"$1/core/behaviour.txt"
}

# What the stand-in gets, to hold each host against.
standin=$(mktemp -d "$TOP/build/doublecmd-standin.XXXXXX")
trap 'rm -rf "$standin"' EXIT
plugin_folder "$standin"
"$bin/wfxhost" "$standin/Talvix.wfx" get "$ITEM" "$standin/expected" >"$standin/get.log" 2>&1 ||
    { cat "$standin/get.log"; dc_fail "the stand-in cannot copy $ITEM out"; }
[ -s "$standin/expected" ] || dc_fail "the stand-in copied $ITEM out as an empty file"

# expected_value NAME: the Value column of an entry of /Local/Disks, as the stand-in reads it.
expected_value() {
    "$bin/wfxhost" "$standin/Talvix.wfx" value "/Local/Disks/$1" | sed -n 's/^value: "\(.*\)" (result [0-9]*)$/\1/p'
}

ok() { echo "ok ($DC_LABEL): $*"; }

starts() { [ -f "$work/plugin/core/starts.log" ] && wc -l <"$work/plugin/core/starts.log" || echo 0; }

# no_message_box: the host shows no window besides its main one, and still runs.
no_message_box() {
    dc_alive
    local w
    w=$(dc_find_window '.') || return 0
    dc_fail "the host shows the window '$(xdotool getwindowname "$w")'"
}

check_tree() {
    dc_open_plugin Talvix
    dc_enter "wfx://Talvix/Local"
    dc_enter "$DISKS"
    dc_goto "wfx://Talvix$ITEM"
    [ "$(starts)" -ge 1 ] || dc_fail "the tree is there, but the core never ran"
    ok "the tree through vfs:/ (core runs: $(starts))"
}

check_copy() {
    dc_goto "wfx://Talvix$ITEM"
    xdotool key F5
    local w
    w=$(dc_window '^Copy file\(s\)$' 20) || dc_fail "F5 opened no copy dialog"
    xdotool windowactivate --sync "$w" key Return
    wait_until 20 cmp -s "$standin/expected" "$copied" ||
        dc_fail "the copied file differs from the stand-in's: $(cmp "$standin/expected" "$copied" 2>&1)"
    ok "F5 copies the bytes the stand-in gets"
}

# Again, onto a changed copy: the host asks before the plugin replaces it.
check_overwrite() {
    dc_goto "wfx://Talvix$ITEM"
    printf 'changed\n' >"$copied"
    xdotool key F5
    local w
    w=$(dc_window '^Copy file\(s\)$' 20) || dc_fail "F5 opened no copy dialog the second time"
    xdotool windowactivate --sync "$w" key Return
    w=$(dc_window '^Double Commander$' 20) || dc_fail "no overwrite question for an existing file"
    # The question's first button, focused, is "Overwrite".
    xdotool windowactivate --sync "$w" key Return
    wait_until 20 cmp -s "$standin/expected" "$copied" || dc_fail "the answer Overwrite did not replace the file"
    wait_until 20 dc_gone '^Double Commander$' || dc_fail "the overwrite question stays"
    ok "copying onto an existing file asks, and Overwrite replaces it"
}

# The properties window's memo is read back through the clipboard: it shows the item's content
# lines, the same lines that copying out writes.
check_properties() {
    dc_goto "wfx://Talvix$ITEM"
    xdotool key alt+Return
    local w line
    w=$(dc_window '^Vescara$' 20) || dc_fail "Alt+Enter showed no window captioned Vescara"
    dc_text "$w" | tr -d '\r' >"$work/window.txt"
    [ -s "$work/window.txt" ] || dc_fail "the properties window's text cannot be copied"
    while IFS= read -r line; do
        line=${line%$'\r'}
        [ -z "$line" ] || grep -qxF -- "$line" "$work/window.txt" ||
            dc_fail "the properties window lacks the line '$line' (it shows: $(cat "$work/window.txt"))"
    done <"$standin/expected"
    xdotool windowactivate --sync "$w" key alt+F4
    wait_until 20 dc_gone '^Vescara$' || dc_fail "the properties window does not close"
    ok "the properties window shows the item's lines"
}

check_update() {
    dc_goto "$DISKS/~UPDATE~"
    local before
    before=$(starts)
    xdotool key Return
    wait_until 30 eval '[ "$(starts)" -gt "$before" ]' || dc_fail "~UPDATE~ did not start the core again"
    dc_goto "wfx://Talvix$ITEM"
    ok "~UPDATE~ ran the core again (runs: $before -> $(starts)) and the folder is listed afresh"
}

# value_column ROWS: the index of the Value column in the panel's rows (Name is 0), from the
# first entry whose Value is not empty; fails unless every entry shows its own Value there.
value_column() {
    local row fields name expected i column=""
    while IFS= read -r row; do
        # Tabs as separators would merge empty columns.
        IFS=$'\037' read -r -a fields <<<"${row//$'\t'/$'\037'}"
        name=${fields[0]}${fields[1]:+.${fields[1]}}
        expected=$(expected_value "$name")
        if [ -z "$column" ] && [ -n "$expected" ]; then
            for ((i = 2; i < ${#fields[@]}; i++)); do
                [ "${fields[i]}" = "$expected" ] && column=$i && break
            done
            [ -n "$column" ] || dc_fail "the panel shows no Value column for '$name' (its row: ${row//$'\t'/ | }; the Value is '$expected')"
        fi
        [ -z "$column" ] || [ "${fields[column]:-}" = "$expected" ] ||
            dc_fail "'$name' shows '${fields[column]:-}' in the Value column, the Value is '$expected'"
    done <<<"$1"
    [ -n "$column" ] || dc_fail "no entry of the folder has a Value (rows: ${1//$'\n'/; })"
    echo "$column"
}

# The host takes the module's default view: Name, Ext and the Value column instead of Size and
# Date, with every entry's Value in it.
check_value_column() {
    local rows
    rows=$(dc_rows)
    value_column "$rows" >/dev/null
    rows=${rows//$'\t'/ | }
    ok "the panel shows the Value column with every entry's Value: ${rows//$'\n'/; }"
}

# A click on the Value column's header sorts the folder by it, ascending: the numbers at the
# start of the values must then come in numeric order. The folder's values must tell that from
# the order of their texts, or the check shows nothing.
check_value_sort() {
    local rows column sorted numbers
    rows=$(dc_rows)
    column=$(value_column "$rows")
    numbers=$(numbers_in_column "$rows" "$column")
    [ "$(sort -n <<<"$numbers")" != "$(sort <<<"$numbers")" ] ||
        dc_fail "the values of $DISKS sort alike as numbers and as texts (${numbers//$'\n'/ }): no folder for this check"
    dc_click_header "$column"
    sleep 0.5
    sorted=$(dc_rows)
    # Back to the order by name before judging, so that a fault leaves the panel as it was.
    dc_click_header 0
    numbers=$(numbers_in_column "$sorted" "$column")
    [ "$numbers" = "$(sort -g <<<"$numbers")" ] ||
        dc_fail "sorted by the Value column, the numbers come as ${numbers//$'\n'/, }: not in numeric order"
    ok "sorted by the Value column, the numbers come in numeric order: ${numbers//$'\n'/, }"
}

# numbers_in_column ROWS INDEX: the number each value of that column starts with, one a line.
numbers_in_column() {
    awk -F'\t' -v c=$(($2 + 1)) 'match($c, /^-?[0-9]+([.,][0-9]+)?/) { n = substr($c, 1, RLENGTH); sub(",", ".", n); print n }' <<<"$1"
}

# The host reads the content fields from a worker thread, for every entry it shows, after each
# listing. ~UPDATE~ opened again and again, each time once the core has run for the last one,
# drops the module's tree while those reads run: the host must stay up, show no message, and
# list the folder with its values afterwards.
check_refresh_while_reading() {
    dc_goto "$DISKS/~UPDATE~"
    local first i runs rows pause
    first=$(starts)
    for ((i = 0; i < 20; i++)); do
        runs=$(starts)
        xdotool key Return
        wait_until 30 eval '[ "$(starts)" -gt "$runs" ]' || dc_fail "~UPDATE~ did not start the core again"
        # At varying moments of the listing and the reads that follow it.
        pause=$((150 + i % 5 * 50))
        sleep "0.$pause"
        no_message_box
    done
    # Until the delayed re-read has come and gone.
    sleep 2
    no_message_box
    ! grep -E -i 'exception|access violation|segmentation' "$DC_WORK/doublecmd.log" ||
        dc_fail "the host reported a fault"
    rows=$(dc_rows)
    value_column "$rows" >/dev/null
    ok "~UPDATE~ opened 20 times while the fields are read ($(($(starts) - first)) core runs): the host stays up and shows every Value"
}

# ~UPDATE~ opened twice in a row, as a double press does: the second finds the module without a
# tree while the host lists the folder afresh. Neither may bring a message.
check_update_twice() {
    dc_goto "$DISKS/~UPDATE~"
    local runs
    runs=$(starts)
    xdotool key Return Return
    wait_until 30 eval '[ "$(starts)" -gt "$runs" ]' || dc_fail "~UPDATE~ did not start the core again"
    sleep 2
    no_message_box
    dc_goto "wfx://Talvix$ITEM"
    ok "~UPDATE~ opened twice in a row brings no message"
}

CHECKS=(check_tree check_copy check_overwrite check_properties check_update check_update_twice)
DEFAULT_VIEW_CHECKS=(check_value_column check_value_sort check_refresh_while_reading)

# Faults of the module that a check shows and that are not mended yet, with the message the
# check then fails with: such a check must fail just so, and a check that passes again must
# leave this list.
KNOWN_FAULTS=(
    "check_value_sort|sorted by the Value column, the numbers come as 1000.2, 500.11: not in numeric order"
)

# run_known CHECK: the check in a subshell of its own, where its failure does not end the run.
run_known() {
    local entry message rc=0
    for entry in "${KNOWN_FAULTS[@]}"; do
        [ "${entry%%|*}" = "$1" ] || continue
        message=${entry#*|}
        (DC_SHOT=""; "$1") >"$work/$1.out" 2>&1 || rc=$?
        grep '^ok ' "$work/$1.out" || true
        [ "$rc" -ne 0 ] || dc_fail "$1 passes now: take it off KNOWN_FAULTS"
        grep -qxF "FAIL: $message" "$work/$1.out" || { cat "$work/$1.out" >&2; dc_fail "$1 fails otherwise than its known fault"; }
        echo "known fault ($DC_LABEL): $message"
        return 0
    done
    "$1"
}

# run_version system|1.1: every check against that version, in a session of its own.
run_version() {
    case $1 in
    system) DC_ROOT="" ;;
    1.1) DC_ROOT=$(talvix_dc11_root) ;;
    *) dc_fail "no version '$1' (system or 1.1)" ;;
    esac
    if [ -n "$DC_ROOT" ]; then
        [ -d "$DC_ROOT" ] || dc_fail "there is no Debian 13 tree at $DC_ROOT: run scripts/setup"
    else
        command -v doublecmd >/dev/null || dc_fail "doublecmd is not installed (scripts/setup installs it)"
    fi
    DC_LABEL="Double Commander $(dc_version)"
    [ "$DC_LABEL" != "Double Commander " ] || dc_fail "no Double Commander package for '$1'"
    work=$(dc_workdir doublecmd-test)
    trap 'dc_end; rm -rf "$work"' EXIT
    DC_SHOT="$TOP/build/test-logs/doublecmd-$(dc_version)-failure.png"
    mkdir -p "${DC_SHOT%/*}"
    rm -f "$DC_SHOT"
    plugin_folder "$work/plugin"
    mkdir -p "$work/left" "$work/right"
    copied="$work/right/${ITEM##*/}"
    dc_begin "$work/dc" Talvix "$work/plugin/Talvix.wfx" "$work/left" "$work/right"
    ok "started"
    local checks=("${CHECKS[@]}") check
    dpkg --compare-versions "$(dc_version)" lt 1.1 || checks+=("${DEFAULT_VIEW_CHECKS[@]}")
    for check in "${checks[@]}"; do
        run_known "$check"
    done
    local rc=0
    dc_quit || rc=$?
    [ "$rc" -eq 0 ] || dc_fail "Double Commander ended with code $rc on quitting"
    ok "quits cleanly with the plugin loaded"
}

[ $# -gt 0 ] || set -- system 1.1
failed=0
for version in "$@"; do
    (run_version "$version") || failed=1
done
exit "$failed"
