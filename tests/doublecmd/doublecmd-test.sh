#!/usr/bin/env bash
# The modules in the real Double Commander, in each version we support: the Linux module in the
# system's (1.0.10) and the Debian 13 tree's (1.1.22) that scripts/setup makes; the Windows
# modules in 1.1.22 for Windows, built from its source by scripts/setup, under Wine (win64 with
# Talvix.wfx64, win32 with Talvix.wfx), and win64 once more under a German locale (win64-de).
# The module is registered in a fresh configuration and opened through vfs:/; then every check
# below runs against it. The core is the fake one, serving a recorded document, so that the
# tree is known; the stand-in reads the same module for what each host must show.
#
# usage: doublecmd-test.sh [system|1.1|win64|win32|win64-de]...   (no argument: all)
#
# Each check is a function that starts with the panel in /Local/Disks and leaves it there; every
# check runs in every version. 1.1 takes the module's default view (the content fields after
# Name and Ext); 1.0 gets the same columns through a column set in the configuration written
# for it, as a user adds them. A failing check ends its version's run.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
. "$TOP/scripts/lib/doublecmd.sh"

# The plugin's paths are written with "/" below; sp gives one as the stand-in names it, fs as the
# host's full name of the entry (Ctrl+Shift+C).
sp() { printf '%s' "${1//\//$SEP}"; }
fs() { printf 'wfx://Talvix%s' "$(sp "$1")"; }

# use_kind linux|win64|win32: the module, its fake core and configuration, the stand-in that
# reads it (Windows: under Wine, in the test layers' prefix) and the names the host gives.
use_kind() {
    case $1 in
    linux)
        bin="$TOP/build/linux/bin" module="$TOP/out/Talvix-linux/Talvix.wfx" core=kyr fake=fakecore
        config="$TOP/dist/talvix-linux.json" host=("$bin/wfxhost") SEP=/
        ITEM="/Local/Disks/sda Samsung SSD 860" CODESET=UTF-8
        ;;
    win64 | win32)
        bin="$TOP/build/$1/bin" module="$TOP/build/$1/bin/Talvix.wfx64" core=kyr.exe fake=fakecore.exe
        config="$TOP/dist/talvix.json" host=(standin_wine "$bin/wfxhost.exe") SEP='\'
        [ "$1" = win64 ] || module="$bin/Talvix.wfx" host=(standin_wine "$bin/wfxhost32.exe")
        # A copied-out file is in the user's ANSI code page (en-US and de-DE: 1252).
        ITEM="/Local/Disks/0 Samsung SSD 970 EVO 500GB" CODESET=CP1252
        ;;
    esac
    for f in "$module" "${host[-1]}" "$bin/$fake"; do
        [ -f "$f" ] || dc_fail "$f is missing: build the ${1/linux/linux preset and out\/} first"
    done
    DISKS=$(fs /Local/Disks)
}

standin_wine() {
    WINEPREFIX=${WINEPREFIX:-$TOP/build/wineprefix} WINEDEBUG=-all wine "$@" 2>/dev/null | tr -d '\r'
}

# plugin_folder DIR: the module, the default configuration and the fake core with its document.
# A volume with 9.5 GiB free joins the recorded ones, so that their sizes sort otherwise as
# numbers than as texts.
plugin_folder() {
    mkdir -p "$1/core"
    cp "$module" "$1/"
    cp "$config" "$1/talvix.json"
    cp "$bin/$fake" "$1/core/$core"
    if [ "$SEP" = / ]; then
        # The recorded document predates the volumes' names and titles; the core names each by
        # its mount point, without the leading "/" ("root" for "/"), and titles it by its label
        # or the mount point's last part, and so do we here.
        jq '.volumes += [{"mountPoint": "/media/ann/STICK", "device": "/dev/sdb1", "filesystem": "vfat",
                "label": "STICK", "total": 16008609792, "free": 10200547328,
                "available": 10200547328, "used": 5808062464, "usedPercent": 36.3}]
            | .volumes |= map(.name //= ((.mountPoint | ltrimstr("/")) | if . == "" then "root" else . end))
            | .volumes |= map(.title //= (if (.label // "") != "" then .label
                else (.mountPoint | split("/") | map(select(. != "")) | last // "root") end))
            | .volumes |= map(if .available then .usedShare //= (.used * 100 / (.used + .available) | ceil) else . end)' \
            "$TOP/tests/fixtures/kyr-linux-two-disks.json" >"$1/core/document.json"
    else
        # Counted in bytes, its 1.9 GiB free comes last as a text and first as a number.
        jq '.volumes += [{"root": "F:\\", "letter": "F", "type": "removable", "label": "STICK",
                "filesystem": "FAT32", "serial": "0A0B-0C0D", "total": 16008609792, "free": 2000000000,
                "available": 2000000000, "used": 14008609792, "usedPercent": 87.5}]
            | .volumes |= map(if .available then .usedShare //= (.used * 100 / (.used + .available) | ceil) else . end)' \
            "$TOP/tests/fixtures/kyr-two-disks.json" >"$1/core/document.json"
    fi
    [ "$SEP" != / ] || cp "$TOP/tests/fixtures/kyr-linux-busy-mounts.json" "$1/core/busy.json"
    if [ "$SEP" = / ]; then
        cp "$TOP/tests/fixtures/kyr-linux-history.json" "$1/core/history.json"
    else
        cp "$TOP/tests/fixtures/kyr-history.json" "$1/core/history.json"
    fi
    serve "$1" document.json
}

# serve FOLDER DOCUMENT: the fake core of the plugin FOLDER serves that document of its folder
# from its next run on.
serve() { printf 'connect\nwritefile %s 4096\n' "$2" >"$1/core/behaviour.txt"; }

# What the stand-in gets, to hold the host against: the item copied out, and the content fields
# of every entry ("PATH  Value "text"  Number n "text"  Unit ...", with (-3) for an empty field).
# The stand-in's paths are those of the host's machine.
standin_reads() {
    standin=$(dc_workdir doublecmd-standin)
    plugin_folder "$standin"
    local m
    m=$(stand_path "$standin/${module##*/}")
    "${host[@]}" "$m" get "$(sp "$ITEM")" "$(stand_path "$standin/expected")" >"$standin/get.log" 2>&1 ||
        { cat "$standin/get.log"; dc_fail "the stand-in cannot copy $ITEM out"; }
    [ -s "$standin/expected" ] || dc_fail "the stand-in copied $ITEM out as an empty file"
    "${host[@]}" "$m" fields >"$standin/fields.txt"
    if [ "$SEP" = / ]; then
        serve "$standin" busy.json
        "${host[@]}" "$m" fields >"$standin/fields-busy.txt"
        serve "$standin" document.json
    fi
}
stand_path() { if [ "$SEP" = / ]; then echo "$1"; else wine_path "$1"; fi; }
wine_path() { printf 'Z:%s' "$(readlink -m "$1" | sed 's|/|\\|g')"; }

# expected_field Value|Number|Where FOLDER NAME: that field of an entry of the plugin's FOLDER,
# as the stand-in reads it (Number: the number alone) from the document the fake core serves
# (FIELDS: the stand-in's fields of another); empty where the field is empty.
expected_field() {
    P="$(sp "$2")$SEP$3  Value " awk 'index($0, ENVIRON["P"]) == 1 { print; exit }' "${FIELDS:-$standin/fields.txt}" |
        case $1 in
        Value) sed -n 's/^.*  Value "\(.*\)"  Number .*$/\1/p' ;;
        Number) sed -n 's/^.*  Number \([-+.,0-9eE]*\) ".*$/\1/p' ;;
        Where) sed -n 's/^.*  Where "\(.*\)"$/\1/p' ;;
        esac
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
    dc_enter "$(fs /Local)"
    dc_enter "$DISKS"
    dc_goto "$(fs "$ITEM")"
    [ "$(starts)" -ge 1 ] || dc_fail "the tree is there, but the core never ran"
    ok "the tree through vfs:/ (core runs: $(starts))"
}

check_copy() {
    dc_goto "$(fs "$ITEM")"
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
    dc_goto "$(fs "$ITEM")"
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

# properties_text FILE: Alt+Enter on the entry under the cursor; the window's text, read back
# through the clipboard, into FILE; then the window closed and the panel's focus back.
properties_text() {
    local w
    w=$(dc_properties) || dc_fail "Alt+Enter showed no window captioned Vescara"
    dc_text "$w" | tr -d '\r' >"$1"
    xdotool windowactivate --sync "$w" key alt+F4
    wait_until 20 dc_gone '^Vescara$' || dc_fail "the properties window does not close"
    panel_focus
}

# The properties window's memo is read back through the clipboard: it shows the item's content
# lines, the same lines that copying out writes.
check_properties() {
    dc_goto "$(fs "$ITEM")"
    local line
    properties_text "$work/window.txt"
    [ -s "$work/window.txt" ] || dc_fail "the properties window's text cannot be copied"
    while IFS= read -r line; do
        line=${line%$'\r'}
        [ -z "$line" ] || grep -qxF -- "$line" "$work/window.txt" ||
            dc_fail "the properties window lacks the line '$line' (it shows: $(cat "$work/window.txt"))"
    done < <(iconv -f "$CODESET" -t UTF-8 "$standin/expected")
    ok "the properties window shows the item's lines"
}

# panel_focus: the main window has the focus back from a closed dialog, as the action's check
# waits for. Under load, keys sent before then brought the host's "Function not supported!" (its
# answer to Ctrl+C in a plugin's folder: a Ctrl+Shift+C whose Shift went to the closing window).
panel_focus() { xdotool windowactivate --sync "$DC_MAIN"; }

# closes_on KEY: the properties window of an item closes on that key, as on Windows.
closes_on() {
    local w
    dc_goto_item "$DISKS"
    w=$(dc_properties) || dc_fail "Alt+Enter showed no window captioned Vescara"
    xdotool windowactivate --sync "$w" key "$1"
    wait_until 10 dc_gone '^Vescara$' || dc_fail "the properties window does not close on $1"
    panel_focus
    ok "the properties window closes on $1"
}
check_closes_on_escape() { closes_on Escape; }
check_closes_on_return() { closes_on Return; }

check_update() {
    dc_goto "$DISKS$SEP~UPDATE~"
    local before
    before=$(starts)
    xdotool key Return
    wait_until 30 eval '[ "$(starts)" -gt "$before" ]' || dc_fail "~UPDATE~ did not start the core again"
    dc_goto "$(fs "$ITEM")"
    ok "~UPDATE~ ran the core again (runs: $before -> $(starts)) and the folder is listed afresh"
}

# field_column Value|Number|Where ROWS [FOLDER]: the index of that field's column in the panel's rows
# of the plugin's FOLDER (/Local/Disks unless named; Name is 0), from the first entry where the
# field is not empty; fails unless every entry shows its own there. Value and Where are
# compared as text, Number as a number (the host writes it in its own way).
field_column() {
    local field=$1 folder=${3:-/Local/Disks} row fields name expected i column=""
    while IFS= read -r row; do
        # Tabs as separators would merge empty columns.
        IFS=$'\037' read -r -a fields <<<"${row//$'\t'/$'\037'}"
        name=${fields[0]}${fields[1]:+.${fields[1]}}
        expected=$(expected_field "$field" "$folder" "$name")
        if [ -z "$column" ] && [ -n "$expected" ]; then
            for ((i = 2; i < ${#fields[@]}; i++)); do
                shows "$field" "${fields[i]}" "$expected" && column=$i && break
            done
            [ -n "$column" ] || dc_fail "the panel shows no $field column for '$name' (its row: ${row//$'\t'/ | }; the $field is '$expected')"
        fi
        [ -z "$column" ] || shows "$field" "${fields[column]:-}" "$expected" ||
            dc_fail "'$name' shows '${fields[column]:-}' in the $field column, the $field is '$expected'"
    done <<<"$2"
    [ -n "$column" ] || dc_fail "no entry of $folder has a $field (rows: ${2//$'\n'/; })"
    echo "$column"
}

# shows Value|Number SHOWN EXPECTED: whether a cell shows the field's expected content.
shows() {
    case $1 in
    Value | Where) [ "$2" = "$3" ] ;;
    Number)
        if [ -z "$3" ]; then [ -z "$2" ]; else
            awk -v a="${2/,/.}" -v b="${3/,/.}" 'BEGIN { d = a - b; exit !(a ~ /^-?[0-9]+(\.[0-9]+)?$/ && d < 0.005 && d > -0.005) }'
        fi
        ;;
    esac
}

value_column() { field_column Value "$@"; }

# The panel shows the content fields instead of Size and Date, with every entry's Value (its text
# with units) and Number in their columns.
check_value_column() {
    local rows
    rows=$(dc_rows)
    value_column "$rows" >/dev/null
    field_column Number "$rows" >/dev/null
    rows=${rows//$'\t'/ | }
    ok "the panel shows the Value and Number columns with every entry's own: ${rows//$'\n'/; }"
}

# A click on the Number column's header sorts the folder by it, ascending: the numbers must then
# come in numeric order. In /Local/Volumes the Value texts ("120 GiB free ...", "576 MiB free
# ...") sort otherwise than the sizes do, which is why the Number column is there, and the
# numbers themselves otherwise as texts ("9.51" after "120"); the check fails if the folder
# stops showing either.
check_number_sort() {
    local rows value number sorted numbers
    xdotool key BackSpace
    dc_enter "$(fs /Local/Volumes)"
    rows=$(dc_rows)
    value=$(value_column "$rows" /Local/Volumes)
    number=$(field_column Number "$rows" /Local/Volumes)
    [ "$(in_column "$rows" "$value" | LC_ALL=C sort | numbers_of)" != "$(in_column "$rows" "$value" | numbers_of | sort -g)" ] ||
        dc_fail "the Value texts of /Local/Volumes sort as their sizes do: no folder for this check"
    numbers=$(in_column "$rows" "$number" | grep .)
    [ "$(LC_ALL=C sort <<<"$numbers")" != "$(sort -g <<<"$numbers")" ] ||
        dc_fail "the numbers of /Local/Volumes sort alike as texts and as numbers (${numbers//$'\n'/ }): no folder for this check"
    dc_click_header "$number"
    sleep 0.5
    sorted=$(dc_rows)
    # Back to the order by name before judging, so that a fault leaves the panel as it was.
    dc_click_header 0
    sleep 0.5
    xdotool key BackSpace
    dc_enter "$DISKS"
    numbers=$(in_column "$sorted" "$number" | grep .)
    [ "$numbers" = "$(sort -g <<<"$numbers")" ] ||
        dc_fail "sorted by the Number column, the numbers come as ${numbers//$'\n'/, }: not in numeric order"
    ok "sorted by the Number column, the numbers come in numeric order: ${numbers//$'\n'/, }"
}

# in_column ROWS INDEX: that column's cells, one a line.
in_column() { awk -F'\t' -v c=$(($2 + 1)) '{ print $c }' <<<"$1"; }

# numbers_of: the size each Value text starts with, in GiB ("576 MiB free ..." is 0.5625).
numbers_of() {
    awk '{ sub(/^[0-9]+ % used, /, "") } match($0, /^-?[0-9]+([.,][0-9]+)? [KMGT]iB/) {
        n = substr($0, 1, RLENGTH - 4); u = substr($0, RLENGTH - 2, 1); sub(",", ".", n)
        print n * (u == "K" ? 1 / 1048576 : u == "M" ? 1 / 1024 : u == "T" ? 1024 : 1) }'
}

# The host reads the content fields from a worker thread, for every entry it shows, after each
# listing. ~UPDATE~ opened again and again, each time once the core has run for the last one,
# drops the module's tree while those reads run: the host must stay up, show no message, and
# list the folder with its values afterwards.
check_refresh_while_reading() {
    dc_goto "$DISKS$SEP~UPDATE~"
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
    dc_goto "$DISKS$SEP~UPDATE~"
    local runs
    runs=$(starts)
    xdotool key Return Return
    wait_until 30 eval '[ "$(starts)" -gt "$runs" ]' || dc_fail "~UPDATE~ did not start the core again"
    sleep 2
    no_message_box
    dc_goto "$(fs "$ITEM")"
    ok "~UPDATE~ opened twice in a row brings no message"
}

# copy_without_boxes FOLDER TARGET: F5 on the plugin's FOLDER, from its parent, copies under
# TARGET as many files as the stand-in copies out of it, and no message box comes up on the way
# (each failed file, and with it its folder, would bring one: the host shows them with the
# program's name as title).
copy_without_boxes() {
    local folder=$1 target=$2 count w
    count=$("${host[@]}" "$(stand_path "$standin/${module##*/}")" copy "$(sp "$folder")" \
        "$(stand_path "$(mktemp -d "$standin/copy.XXXXXX")")" | grep -c '^copied: ') ||
        dc_fail "the stand-in copies nothing out of $folder"
    dc_goto "$(fs "$folder")"
    xdotool key F5
    w=$(dc_window '^Copy file\(s\)$' 20) || dc_fail "F5 on $folder opened no copy dialog"
    xdotool windowactivate --sync "$w" key Return
    wait_until 30 eval '[ "$(find "$target" -type f 2>/dev/null | wc -l)" -ge "$count" ]' ||
        dc_fail "copying $folder gave $(find "$target" -type f 2>/dev/null | wc -l) of $count files"
    ! wait_until 5 dc_find_window '^Double Commander$' >/dev/null ||
        dc_fail "copying $folder brought a message box"
    [ "$(find "$target" -type f | wc -l)" -eq "$count" ] ||
        dc_fail "copying $folder gave $(find "$target" -type f | wc -l) files, not $count"
    ok "F5 on $folder copies its $count files with no message box"
}

# A section, from the drive's folder.
check_copy_section() {
    xdotool key BackSpace
    copy_without_boxes /Local/Volumes "$work/right/Volumes"
    dc_enter "$DISKS"
}

# The whole drive, from the plugin's root.
check_copy_drive() {
    xdotool key BackSpace
    dc_goto "$(fs /Local/Volumes)"
    xdotool key BackSpace
    copy_without_boxes /Local "$work/right/Local"
    dc_enter "$(fs /Local)"
    dc_enter "$DISKS"
}

# Volumes read apart in the default column width: each name is its own, and each value with
# figures leads with the used share.
check_volumes_read() {
    local rows
    xdotool key BackSpace
    dc_enter "$(fs /Local/Volumes)"
    rows=$(dc_rows)
    volumes_read "$rows"
    # The recorded share did not answer the core in time: its value says so.
    if [ "$SEP" = / ]; then
        grep -qx "not read: no answer within the core's time" \
            <<<"$(in_column "$rows" "$(value_column "$rows" /Local/Volumes)")" ||
            dc_fail "the share the core could not read does not say why: ${rows//$'\n'/; }"
    fi
    xdotool key BackSpace
    dc_enter "$DISKS"
    ok "the volumes read apart ($(items_of "$rows" | paste -sd,)) and lead with the used share"
}

# volumes_read ROWS: the rows of /Local/Volumes name each volume its own way, within what the
# Name column's default width shows before it cuts a name (150 pixels, the icon's among them:
# 10 characters, measured in 1.0), and each value with figures leads with the used share.
volumes_read() {
    local names value values
    names=$(items_of "$1")
    [ -n "$names" ] || dc_fail "Volumes shows no volume"
    [ "$(cut -c1-10 <<<"$names" | sort | uniq -d)" = "" ] ||
        dc_fail "two volumes read alike in the Name column's width: ${names//$'\n'/, }"
    value=$(value_column "$1" /Local/Volumes)
    values=$(in_column "$1" "$value" | grep 'free of' || true)
    [ -n "$values" ] || dc_fail "no volume's value tells what is free"
    ! grep -vqE '^[0-9]+ % used, ' <<<"$values" ||
        dc_fail "a volume's value does not lead with its used share: ${values//$'\n'/; }"
}

# items_of ROWS: the names of the folder's items (not "..", not ~UPDATE~), one a line.
items_of() {
    local row fields name
    while IFS= read -r row; do
        IFS=$'\037' read -r -a fields <<<"${row//$'\t'/$'\037'}"
        name=${fields[0]}${fields[1]:+.${fields[1]}}
        [ "$name" = "~UPDATE~" ] || [ "$name" = ".." ] || [ -z "$name" ] || printf '%s\n' "$name"
    done <<<"$1"
}

# Each disk's value names its subject first: its health, in words.
check_disk_health() {
    disks_health "$(dc_rows)"
    ok "each disk's value leads with its health"
}

# disks_health ROWS: every disk of the rows of /Local/Disks shows its own value, which begins
# with the verdict ("Health good", "Caution: 8 pending sectors", ...).
disks_health() {
    local value values
    value=$(value_column "$1")
    values=$(in_column "$1" "$value" | grep . || true)
    [ "$(wc -l <<<"$values")" -eq "$(items_of "$1" | wc -l)" ] ||
        dc_fail "a disk shows no value: ${1//$'\n'/; }"
    ! grep -vqE '^(Health [a-z]+|Caution: .+|Bad: .+)(, |$)' <<<"$values" ||
        dc_fail "a disk's value does not lead with its health: ${values//$'\n'/; }"
}

# refresh_to DOCUMENT: the fake core serves that document, and ~UPDATE~ of /Local/Disks runs it;
# once the folder is listed afresh, its first disk shows the new document's Value.
refresh_to() {
    local name
    serve_and_refresh "$1"
    dc_goto_item "$DISKS"
    name=$(dc_row | awk -F'\t' '{ print $1 ($2 != "" ? "." $2 : "") }')
    wait_until 20 eval '[ "$(dc_row | cut -f3)" = "$(expected_field Value /Local/Disks "$name")" ]' ||
        dc_fail "after ~UPDATE~, '$name' does not show the Value of $1"
}

# A machine with binds, snaps and a container: the document the Linux core wrote in the mount
# namespace of scripts/lib/busy-mounts (tests/fixtures/kyr-linux-busy-mounts.json; made anew
# with "scripts/lib/busy-mounts out/Talvix-linux/core/kyr --print"). Volumes shows one row per
# file system, as df counts them: the 50 bind mounts of one are its properties' other mount
# points, the snap's squashfs and the container's overlay are only in the document's
# allVolumes. The names read apart in the default column width, and Disks shows no loop device.
check_busy_machine() {
    local busy=$work/plugin/core/busy.json rows names loops FIELDS=$standin/fields-busy.txt
    loops=$(jq -r '.allDisks[].name | select(test("^(loop|ram|zram)[0-9]"))' "$busy" | paste -sd,)
    [ -n "$loops" ] && [ "$(jq '[.volumes[].otherMountPoints // "" | select(. != "")] | length' "$busy")" -gt 0 ] &&
        [ "$(jq '.allVolumes | length' "$busy")" -gt "$(jq '.volumes | length' "$busy")" ] ||
        dc_fail "the busy machine's document has no loop devices, bind mounts or hidden volumes: no machine for this check"
    refresh_to busy.json
    rows=$(dc_rows)
    disks_health "$rows"
    ! items_of "$rows" | grep -E '^(loop|ram|zram)[0-9]' ||
        dc_fail "Disks shows the document's loop and memory devices (${loops})"
    xdotool key BackSpace
    dc_enter "$(fs /Local/Volumes)"
    rows=$(dc_rows)
    volumes_read "$rows"
    names=$(items_of "$rows")
    [ "$(wc -l <<<"$names")" -eq "$(jq '.volumes | length' "$busy")" ] ||
        dc_fail "Volumes shows $(wc -l <<<"$names") rows for $(jq '.volumes | length' "$busy") file systems: ${names//$'\n'/, }"
    # Each row is where its own file system is mounted.
    [ "$(in_column "$rows" "$(field_column Where "$rows" /Local/Volumes)" | grep . | sort)" = \
        "$(jq -r '.volumes[].mountPoint' "$busy" | sort)" ] ||
        dc_fail "the Where column of Volumes is not the mount points of the file systems"
    xdotool key BackSpace
    dc_enter "$DISKS"
    FIELDS=""
    refresh_to document.json
    ok "a machine with 50 binds, a snap and a container: one volume per file system ($(paste -sd, <<<"$names")), no loop disk ($loops hidden)"
}

# refresh_into_drive: ~UPDATE~ of the root, then into the drive, the cursor on its ~UPDATE~.
# Into the drive and back: its listing makes the tree that the properties then read (the host
# lists on a thread of its own, which a key pressed at once may outrun).
refresh_into_drive() {
    xdotool key BackSpace BackSpace
    dc_goto "$(fs /~UPDATE~)"
    xdotool key Return
    dc_enter "$(fs /Local)"
    dc_goto "$(fs /Local/~UPDATE~)"
}

# drive_properties FILE: from inside the drive, the drive's properties window's text, into FILE.
drive_properties() {
    xdotool key BackSpace
    dc_goto "$(fs /Local)"
    properties_text "$1"
}

# back_to_disks: from the root, ~UPDATE~ again, and the cursor on the checks' item in Disks.
back_to_disks() {
    dc_goto "$(fs /~UPDATE~)"
    xdotool key Return
    dc_enter "$(fs /Local)"
    dc_enter "$DISKS"
    dc_goto "$(fs "$ITEM")"
}

# With the core program gone, the drive shows only ~UPDATE~, and its properties say why, in
# the line of its sections.
check_missing_core() {
    local program=$work/plugin/core/$core why rows
    mv "$program" "$program.away"
    refresh_into_drive
    rows=$(dc_rows)
    [ -z "$(items_of "$rows")" ] || dc_fail "with the core program missing, the drive shows: ${rows//$'\n'/; }"
    drive_properties "$work/drive.txt"
    mv "$program.away" "$program"
    why=$(grep -F " = not shown: the core program " "$work/drive.txt" | grep -F "$core is missing: put it back from the package" || true)
    [ -n "$why" ] || dc_fail "with the core program missing, the drive's properties do not say so: $(paste -sd'|' "$work/drive.txt")"
    back_to_disks
    ok "with the core program missing, the drive's properties say: $why"
}

# Windows: with the real core program, which finds under Wine a disk without a serial number,
# the drive's properties say once why History is empty, and name the disk.
check_history_without_serials() {
    local program=$work/plugin/core/$core said
    if [ "$SEP" = / ]; then
        ok "(the history's reason without serials is checked where the disks are Wine's)"
        return
    fi
    mv "$program" "$program.fake"
    cp "$bin/kyr.exe" "$program"
    refresh_into_drive
    drive_properties "$work/drive-history.txt"
    mv -f "$program.fake" "$program"
    # The drive's own lines end at the first empty one; its groups' items follow.
    said=$(sed '/^$/q' "$work/drive-history.txt" | grep '^History = ' || true)
    [ "$(grep -c . <<<"$said")" = 1 ] &&
        grep -qE '^History = not shown: no disk has a history yet: disk [0-9]+ has no serial number' <<<"$said" ||
        dc_fail "the drive's properties do not say once why no disk has a history: $(paste -sd'|' "$work/drive-history.txt")"
    back_to_disks
    ok "with the real core under Wine, the drive's properties say: $said"
}

# serve_and_refresh DOCUMENT: the fake core serves that document, and ~UPDATE~ of /Local/Disks
# has run it.
serve_and_refresh() {
    local runs
    serve "$work/plugin" "$1"
    dc_goto "$DISKS$SEP~UPDATE~"
    runs=$(starts)
    xdotool key Return
    wait_until 30 eval '[ "$(starts)" -gt "$runs" ]' || dc_fail "~UPDATE~ did not start the core again"
    dc_goto "$DISKS$SEP~UPDATE~"
}

# A machine whose disks have a history: the properties window shows every character the core
# wrote (the arrow of "8 → 24", which code page 1252 lacks), and History copies with Ctrl+A
# and F5, ~UPDATE~ selected with the files, with no message box.
check_history() {
    local grown w target=$work/right count
    serve_and_refresh history.json
    if [ "$SEP" = / ]; then grown="$DISKS/sda Samsung SSD 860"; else grown="$DISKS\\1 WDC WD20EZRZ-00Z5HB0"; fi
    dc_goto "$grown"
    properties_text "$work/history-window.txt"
    grep -qxF "History = 160 samples since 14 Dec 2026, 09:00 UTC" "$work/history-window.txt" ||
        dc_fail "the disk's properties do not say its history: $(paste -sd'|' "$work/history-window.txt")"
    [ "$SEP" = / ] || grep -qF "8 → 24 in 12 days" "$work/history-window.txt" ||
        dc_fail "the properties window lacks the arrow the core wrote: $(paste -sd'|' "$work/history-window.txt")"
    xdotool key BackSpace
    dc_enter "$(fs /Local/History)"
    local -a names
    mapfile -t names < <(items_of "$(dc_rows)")
    count=${#names[@]}
    [ "$count" -gt 0 ] || dc_fail "History lists no file"
    # Into the other panel's folder, the copy dialog's own target.
    xdotool key ctrl+a F5
    w=$(dc_window '^Copy file\(s\)$' 20) || dc_fail "F5 in History opened no copy dialog"
    xdotool windowactivate --sync "$w" key Return
    wait_until 30 eval '[ -f "$target/~UPDATE~" ] && [ -f "$target/${names[-1]}" ]' ||
        dc_fail "select all and F5 in History did not copy ${names[-1]} and ~UPDATE~"
    ! wait_until 5 dc_find_window '^Double Commander$' >/dev/null ||
        dc_fail "select all and F5 in History brought a message box"
    local name
    for name in "${names[@]}"; do
        [ -s "$target/$name" ] || dc_fail "select all and F5 in History did not copy $name"
    done
    [ ! -s "$target/~UPDATE~" ] || dc_fail "~UPDATE~ copied out as a file with something in it"
    xdotool key BackSpace
    dc_enter "$DISKS"
    serve_and_refresh document.json
    dc_goto "$(fs "$ITEM")"
    ok "a disk's history reads in its window, and select all and F5 in History copies $count files with no message box"
}

# With the core program gone, ~UPDATE~ in a section leaves the refresh entry in the folder, so
# that the user refreshes there again, without going up a level.
check_refresh_entry_stays() {
    local program=$work/plugin/core/$core runs
    mv "$program" "$program.away"
    dc_goto "$DISKS$SEP~UPDATE~"
    xdotool key Return
    sleep 2
    dc_goto "$DISKS$SEP~UPDATE~" || dc_fail "after ~UPDATE~ with the core missing, Disks lost its ~UPDATE~"
    [ -z "$(items_of "$(dc_rows)")" ] || dc_fail "with the core missing, Disks shows items"
    mv "$program.away" "$program"
    runs=$(starts)
    xdotool key Return
    wait_until 30 eval '[ "$(starts)" -gt "$runs" ]' || dc_fail "~UPDATE~ did not start the core again"
    dc_goto "$(fs "$ITEM")"
    ok "with the core missing, ~UPDATE~ in Disks stays there, and brings the disks back once the core is"
}

# The item with an action asks for its parameter in the host's dialog ("Refresh routine"): OK
# runs the core again, Cancel runs nothing.
check_action() {
    local w runs
    xdotool key BackSpace
    dc_enter "$(fs /Local/Computer)"
    dc_goto "$(fs "/Local/Computer/This computer")"
    runs=$(starts)
    xdotool key Return
    w=$(dc_window '^Refresh routine$' 20) || dc_fail "Enter on the item with an action asked for no parameter"
    xdotool windowactivate --sync "$w" key Escape
    wait_until 10 dc_gone '^Refresh routine$' || dc_fail "the parameter dialog does not close on Cancel"
    # Cancel leaves the item to the host to open itself: Double Commander for Windows then
    # opens a temporary copy of its details and shows its "Wait..." box until that is closed.
    if [ -n "$DC_WIN" ]; then
        w=$(dc_window '^Wait\.\.\.$' 20) || dc_fail "after Cancel the host did not open the item itself"
        xdotool windowactivate --sync "$w" key Return
        wait_until 10 dc_gone '^Wait\.\.\.$' || dc_fail "the host's Wait box does not close"
    fi
    no_message_box
    [ "$(starts)" -eq "$runs" ] || dc_fail "Cancel in the parameter dialog ran the core"
    dc_goto "$(fs "/Local/Computer/This computer")"
    xdotool key Return
    w=$(dc_window '^Refresh routine$' 20) || dc_fail "Enter on the item with an action asked for no parameter"
    xdotool windowactivate --sync "$w" key Return
    wait_until 30 eval '[ "$(starts)" -gt "$runs" ]' || dc_fail "OK in the parameter dialog did not run the core"
    wait_until 10 dc_gone '^Refresh routine$' || dc_fail "the parameter dialog stays after OK"
    no_message_box
    # The keys go to the panel again only once its window has the focus back from the dialog.
    xdotool windowactivate --sync "$DC_MAIN" key BackSpace
    dc_enter "$DISKS"
    ok "the action's parameter dialog: Cancel runs nothing, OK runs the core (runs: $runs -> $(starts))"
}

CHECKS=(check_tree check_copy check_overwrite check_properties check_closes_on_escape
    check_closes_on_return check_update check_update_twice check_value_column
    check_refresh_while_reading check_copy_section check_copy_drive check_number_sort
    check_volumes_read check_disk_health check_missing_core check_history_without_serials
    check_refresh_entry_stays check_history)

# Faults of the module that a check shows and that are not mended yet, with the message the
# check then fails with: such a check must fail just so, and a check that passes again must
# leave this list.
KNOWN_FAULTS=()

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

# The user's decimal separator: under a German locale the host shows the module's numbers with
# "," (measured: Number "51,49", Value "51,5 GiB"), as the stand-in reads them there.
check_decimal_separator() {
    local rows
    xdotool key BackSpace
    dc_enter "$(fs /Local/Volumes)"
    rows=$(dc_rows)
    grep -q '[0-9],[0-9]' <<<"$(in_column "$rows" "$(value_column "$rows" /Local/Volumes)")" ||
        dc_fail "no Value of /Local/Volumes shows a decimal comma: ${rows//$'\n'/; }"
    # Number holds whole bytes there: no figure of it may be written with a decimal point.
    ! grep -q '[0-9]\.[0-9]' <<<"$(in_column "$rows" "$(field_column Number "$rows" /Local/Volumes)")" ||
        dc_fail "a Number of /Local/Volumes is written with a decimal point: ${rows//$'\n'/; }"
    xdotool key BackSpace
    dc_enter "$DISKS"
    ok "under a German locale, Value shows the decimal comma and Number no decimal point: ${rows//$'\n'/; }"
}

# run_version system|1.1|win64|win32|win64-de: every check against that version, in a session
# of its own.
run_version() {
    DC_ROOT="" DC_WIN=""
    local kind=linux checks=("${CHECKS[@]}")
    case $1 in
    system) checks+=(check_busy_machine) ;;
    1.1) DC_ROOT=$(talvix_dc11_root) checks+=(check_busy_machine) ;;
    win64 | win32)
        DC_WIN=$1 kind=$1 checks+=(check_action)
        # A Double Commander ended by force (a failed check) leaves its prefix so that the next
        # start there dies at once (EOleError, Wine 8): a fresh prefix for each run.
        export TALVIX_DC_WINEPREFIX=$TOP/build/wineprefix-dc-$1
        rm -rf "$TALVIX_DC_WINEPREFIX"
        ;;
    win64-de)
        # Wine keeps the regional settings in the prefix: prefixes of their own, the stand-in's
        # beside the one it uses otherwise (scripts/lib/wine.sh, wine_de_prefix).
        DC_WIN=win64 kind=win64 checks=(check_tree check_value_column check_decimal_separator check_number_sort)
        export LC_ALL=de_DE.UTF-8 WINEPREFIX=${WINEPREFIX:-$TOP/build/wineprefix}-de TALVIX_DC_WINEPREFIX=$TOP/build/wineprefix-dc-de
        [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 || true
        # Double Commander started a second time in a German prefix dies at start (EOleError,
        # Wine 8): a fresh prefix for each run.
        rm -rf "$TALVIX_DC_WINEPREFIX"
        ;;
    *) dc_fail "no version '$1' (system, 1.1, win64, win32 or win64-de)" ;;
    esac
    if [ -n "$DC_ROOT" ]; then
        [ -d "$DC_ROOT" ] || dc_fail "there is no Debian 13 tree at $DC_ROOT: run scripts/setup"
    elif [ -n "$DC_WIN" ]; then
        why=$(dc_check_win) || dc_fail "$why"
    else
        command -v doublecmd >/dev/null || dc_fail "doublecmd is not installed (scripts/setup installs it)"
    fi
    use_kind "$kind"
    DC_LABEL="Double Commander $(dc_version)${DC_WIN:+ for $1}"
    [ "$DC_LABEL" != "Double Commander " ] || dc_fail "no Double Commander package for '$1'"
    work=$(dc_workdir doublecmd-test)
    trap 'dc_end; rm -rf "$work" "${standin:-}"' EXIT
    standin_reads
    DC_SHOT="$TOP/build/test-logs/doublecmd-$(dc_version)${DC_WIN:+-$1}-failure.png"
    mkdir -p "${DC_SHOT%/*}"
    rm -f "$DC_SHOT"
    plugin_folder "$work/plugin"
    mkdir -p "$work/left" "$work/right"
    DC_CONFIG_EXTRA=""
    dpkg --compare-versions "$(dc_version)" ge 1.1 ||
        DC_CONFIG_EXTRA=$(dc_talvix_columns "${host[@]}" "$work/plugin/${module##*/}")
    # The keys below are the English menus': an English interface, whatever the locale.
    [ -z "$DC_WIN" ] || DC_CONFIG_EXTRA="  <Language><POFileName>doublecmd.po</POFileName></Language>"
    copied="$work/right/${ITEM##*/}"
    dc_begin "$work/dc" Talvix "$work/plugin/${module##*/}" "$work/left" "$work/right"
    ok "started"
    local check
    for check in "${checks[@]}"; do
        run_known "$check"
    done
    local rc=0
    dc_quit || rc=$?
    [ "$rc" -eq 0 ] || dc_fail "Double Commander ended with code $rc on quitting"
    ok "quits cleanly with the plugin loaded"
}

[ $# -gt 0 ] || set -- system 1.1 win64 win32 win64-de
failed=0
for version in "$@"; do
    (run_version "$version") || failed=1
done
exit "$failed"
