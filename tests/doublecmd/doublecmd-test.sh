#!/usr/bin/env bash
# The Linux module in the real Double Commander: registered in a fresh configuration and opened
# through vfs:/; an item copied out with F5 must hold the bytes the stand-in gets for it; the
# properties window must come up with the item's lines; the refresh entry must start the core
# again; and the host must quit cleanly afterwards. The core is the fake one, serving a recorded
# document, so that the tree is known.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
. "$TOP/scripts/lib/doublecmd.sh"

module="$TOP/out/Talvix-linux/Talvix.wfx"
bin="$TOP/build/linux/bin"
for f in "$module" "$bin/wfxhost" "$bin/fakecore"; do
    [ -f "$f" ] || dc_fail "$f is missing: build the linux preset first"
done
command -v doublecmd >/dev/null || dc_fail "doublecmd is not installed (scripts/setup installs it)"

work=$(mktemp -d "$TOP/build/doublecmd-test.XXXXXX")
trap 'dc_end; rm -rf "$work"' EXIT
DC_SHOT="$TOP/build/test-logs/doublecmd-failure.png"
rm -f "$DC_SHOT"

# plugin_folder DIR: the module, the default configuration and the fake core with its document.
plugin_folder() {
    mkdir -p "$1/core"
    cp "$module" "$1/Talvix.wfx"
    cp "$TOP/dist/talvix-linux.json" "$1/talvix.json"
    cp "$bin/fakecore" "$1/core/kyr"
    cp "$TOP/tests/fixtures/kyr-linux-two-disks.json" "$1/core/document.json"
    printf 'connect\nwritefile document.json 4096\n' >"$1/core/behaviour.txt"
}
plugin_folder "$work/plugin"
plugin_folder "$work/standin"
mkdir -p "$work/left" "$work/right"

item="/Local/Disks/sda Samsung SSD 860"
"$bin/wfxhost" "$work/standin/Talvix.wfx" get "$item" "$work/expected" >"$work/standin.log" 2>&1 ||
    { cat "$work/standin.log"; dc_fail "the stand-in cannot copy $item out"; }
[ -s "$work/expected" ] || dc_fail "the stand-in copied $item out as an empty file"

starts() { [ -f "$work/plugin/core/starts.log" ] && wc -l <"$work/plugin/core/starts.log" || echo 0; }

# The plugin's Value column, as a user of 1.0 sets it up (Options, Columns, for the file
# system Talvix): the host then reads it for every entry it shows, on a worker thread.
DC_CONFIG_EXTRA='  <ColumnsSets>
    <ColumnsSet>
      <Name>Talvix</Name>
      <FileSystem>Talvix</FileSystem>
      <Columns>
        <Column><Title>Name</Title><FuncString>[DC().GETFILENAME{}]</FuncString><Width>250</Width><Align>0</Align></Column>
        <Column><Title>Value</Title><FuncString>[Plugin(FS).Value{}]</FuncString><Width>150</Width><Align>0</Align></Column>
      </Columns>
    </ColumnsSet>
  </ColumnsSets>'
dc_begin "$work/dc" Talvix "$work/plugin/Talvix.wfx" "$work/left" "$work/right"
echo "ok: Double Commander started"

dc_open_plugin Talvix
dc_enter "wfx://Talvix/Local"
dc_enter "wfx://Talvix/Local/Disks"
dc_goto "wfx://Talvix$item"
[ "$(starts)" -ge 1 ] || dc_fail "the tree is there, but the core never ran"
echo "ok: the tree through vfs:/ (core runs: $(starts))"

xdotool key F5
w=$(dc_window '^Copy file\(s\)$' 20) || dc_fail "F5 opened no copy dialog"
xdotool windowactivate --sync "$w" key Return
copied="$work/right/${item##*/}"
wait_until 20 cmp -s "$work/expected" "$copied" ||
    dc_fail "the copied file differs from the stand-in's: $(cmp "$work/expected" "$copied" 2>&1)"
echo "ok: F5 copies the bytes the stand-in gets"

# Again, onto a changed copy: the host asks before the plugin replaces it.
printf 'changed\n' >"$copied"
xdotool key F5
w=$(dc_window '^Copy file\(s\)$' 20) || dc_fail "F5 opened no copy dialog the second time"
xdotool windowactivate --sync "$w" key Return
w=$(dc_window '^Double Commander$' 20) || dc_fail "no overwrite question for an existing file"
# The question's first button, focused, is "Overwrite".
xdotool windowactivate --sync "$w" key Return
wait_until 20 cmp -s "$work/expected" "$copied" || dc_fail "the answer Overwrite did not replace the file"
wait_until 20 dc_gone '^Double Commander$' || dc_fail "the overwrite question stays"
echo "ok: copying onto an existing file asks, and Overwrite replaces it"

# The properties window's memo is read back through the clipboard: it shows the item's content
# lines, the same lines that copying out writes.
dc_goto "wfx://Talvix$item"
xdotool key alt+Return
w=$(dc_window '^Vescara$' 20) || dc_fail "Alt+Enter showed no window captioned Vescara"
dc_text "$w" | tr -d '\r' >"$work/window.txt"
[ -s "$work/window.txt" ] || dc_fail "the properties window's text cannot be copied"
while IFS= read -r line; do
    line=${line%$'\r'}
    [ -z "$line" ] || grep -qxF -- "$line" "$work/window.txt" ||
        dc_fail "the properties window lacks the line '$line' (it shows: $(cat "$work/window.txt"))"
done <"$work/expected"
xdotool windowactivate --sync "$w" key alt+F4
wait_until 20 dc_gone '^Vescara$' || dc_fail "the properties window does not close"
echo "ok: the properties window shows the item's lines"

dc_goto "wfx://Talvix/Local/Disks/~UPDATE~"
before=$(starts)
xdotool key Return
wait_until 30 eval '[ "$(starts)" -gt "$before" ]' || dc_fail "~UPDATE~ did not start the core again"
dc_goto "wfx://Talvix$item"
echo "ok: ~UPDATE~ ran the core again (runs: $before -> $(starts)) and the folder is listed afresh"

# copy_without_boxes FOLDER TARGET COUNT: F5 on the plugin's FOLDER copies COUNT files under
# TARGET, and no message box comes up on the way (each failed file, and with it its folder,
# would bring one: the host shows them with the program's name as title).
copy_without_boxes() {
    local folder=$1 target=$2 count=$3 w
    dc_goto "wfx://Talvix$folder"
    xdotool key F5
    w=$(dc_window '^Copy file\(s\)$' 20) || dc_fail "F5 on $folder opened no copy dialog"
    xdotool windowactivate --sync "$w" key Return
    wait_until 30 eval '[ "$(find "$target" -type f 2>/dev/null | wc -l)" -ge "$count" ]' ||
        dc_fail "copying $folder gave $(find "$target" -type f 2>/dev/null | wc -l) of $count files"
    wait_until 5 dc_find_window '^Double Commander$' >/dev/null &&
        dc_fail "copying $folder brought a message box"
    [ "$(find "$target" -type f | wc -l)" -eq "$count" ] ||
        dc_fail "copying $folder gave $(find "$target" -type f | wc -l) files, not $count"
    echo "ok: F5 on $folder copies its $count files with no message box"
}

# closes_on KEY: the properties window of an item closes on that key, as on Windows.
closes_on() {
    local w
    dc_goto_item "wfx://Talvix/Local/Disks"
    xdotool key alt+Return
    w=$(dc_window '^Vescara$' 20) || dc_fail "Alt+Enter showed no window captioned Vescara"
    xdotool windowactivate --sync "$w" key "$1"
    wait_until 10 dc_gone '^Vescara$' || dc_fail "the properties window does not close on $1"
    echo "ok: the properties window closes on $1"
}
closes_on Escape
closes_on Return

# refreshes_while_the_column_fills N: ~UPDATE~ in a section N times in a row, each as soon as
# the core has started for the one before, while the host's worker thread reads the Value
# column of the entries each new listing shows; the host stays up and lists the section.
refreshes_while_the_column_fills() {
    local n=$1 i before
    dc_goto "wfx://Talvix/Local/Disks/~UPDATE~"
    for ((i = 0; i < n; i++)); do
        before=$(starts)
        xdotool key Return
        wait_until 30 eval '[ "$(starts)" -gt "$before" ]' || dc_fail "~UPDATE~ number $((i + 1)) did not run the core"
        dc_alive
    done
    dc_goto_item "wfx://Talvix/Local/Disks"
    echo "ok: ~UPDATE~ $n times in a row with the Value column shown (core runs: $(starts))"
}
refreshes_while_the_column_fills 20

# A section, then the whole drive, from the drive's folder.
xdotool key BackSpace
copy_without_boxes /Local/Volumes "$work/right/Volumes" \
    "$("$bin/wfxhost" "$work/standin/Talvix.wfx" copy /Local/Volumes "$work/standin-copy" | grep -c '^copied: ')"
xdotool key BackSpace
copy_without_boxes /Local "$work/right/Local" \
    "$("$bin/wfxhost" "$work/standin/Talvix.wfx" copy /Local "$work/standin-copy" | grep -c '^copied: ')"

rc=0
dc_quit || rc=$?
[ "$rc" -eq 0 ] || dc_fail "Double Commander ended with code $rc on quitting"
echo "ok: Double Commander quits cleanly with the plugin loaded"
