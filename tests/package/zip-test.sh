#!/usr/bin/env bash
# The package as a user receives it. out/Talvix.zip has the layout the file manager's
# auto-install reads, is small, carries no debug information and imports nothing newer than the
# oldest Windows each binary loads on. Installed as the file manager installs it (unpacked into
# a new folder named after defaultdir), both modules show the tree from there, the first use
# makes talvix.json from the sample, an upgrade keeps the user's edited file, and a folder the
# user may not write gives the tree without configuration. Runs inside the test layers' Wine
# session.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
. "$TOP/scripts/lib/wine.sh"
. "$TOP/tests/package/lib.sh"
OBJDUMP=x86_64-w64-mingw32-objdump # reads the 32-bit binaries too

zip="$TOP/out/Talvix.zip"
work=$(mktemp -d "$TOP/build/ziptest.XXXXXX")
cleanup() {
    chattr -R -i "$work" 2>/dev/null || true
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# --- The archive: pluginst.inf and the plugin's files at its root, nothing else.
expected=$(printf '%s\n' Talvix.wfx Talvix.wfx64 talvix.sample.json pluginst.inf talvix-check.exe \
    core/ core/kyr.exe core/kyrw.exe | sort)
actual=$(unzip -Z1 "$zip" | sort)
[ "$actual" = "$expected" ] || fail "the zip holds:"$'\n'"$actual"$'\n'"instead of:"$'\n'"$expected"
size=$(stat -c %s "$zip")
# The budget: every binary optimised for size and stripped; raised from 1.5 to 1.6 MB when the
# verdicts' words, the bounded readers and the numbers kept exact came in (1.52 MB then), and to
# 1.8 MB for SQLite in the core (1.77 MB with its whole engine linked, before the store's code;
# 1.76 MB with the store, its members deflated anew by advzip); lowered to 1.5 MB when the
# numbers' texts no longer took the runtime's floating-point tables and the terminate handler
# no longer its demangler (1.43 MB); 1.6 MB with the hourly watch and its windowless launcher,
# the store that mends itself and the chart of the counts (1.54 MB); lowered to 1.5 MB when the
# Windows binaries were optimised across their units (1.45 MB).
[ "$size" -le 1500000 ] || fail "the zip has $size bytes, more than 1.5 MB"
echo "ok: the zip's layout, $size bytes"

inf() { unzip -p "$zip" pluginst.inf | tr -d '\r' | sed -n "s/^$1=//p"; }
version=$(sed -n 's/^project(Talvix VERSION \([0-9.]*\).*/\1/p' "$TOP/CMakeLists.txt")
[ "$(unzip -p "$zip" pluginst.inf | head -n 1 | tr -d '\r')" = "[plugininstall]" ] ||
    fail "pluginst.inf: no [plugininstall] section"
[ "$(inf type)" = wfx ] || fail "pluginst.inf: type is '$(inf type)'"
[ "$(inf file)" = Talvix.wfx ] || fail "pluginst.inf: file is '$(inf file)'"
[ "$(inf version)" = "$version" ] || fail "pluginst.inf: version '$(inf version)', not $version"
[ -n "$(inf description)" ] || fail "pluginst.inf: no description"
defaultdir=$(inf defaultdir)
[[ "$defaultdir" =~ ^[A-Za-z0-9._-]+$ ]] || fail "pluginst.inf: defaultdir is '$defaultdir'"
echo "ok: pluginst.inf"

# --- Each shipped binary: no debug information (it stays in the build tree, linked by name),
# and header and imports that allow the oldest Windows it loads on.
floor_table="$TOP/tests/package/newer-than-floor.txt"
shipped=$(mktemp -d "$work/shipped.XXXXXX")
unzip -q "$zip" -d "$shipped"
for entry in "Talvix.wfx64 5.2 win64/bin/Talvix.wfx64" "Talvix.wfx 5.1 win32/bin/Talvix.wfx" \
    "core/kyr.exe 5.1 win32/bin/kyr.exe" "core/kyrw.exe 5.1 win32/bin/kyrw.exe" \
    "talvix-check.exe 5.1 win32/bin/talvix-check32.exe"; do
    set -- $entry
    file="$shipped/$1" floor=$2 built="$TOP/build/$3"
    debug=$("$OBJDUMP" -h "$file" | awk '$2 ~ /^\.debug/ {print $2}' | tr '\n' ' ')
    [ -z "$debug" ] || fail "$1 carries debug sections: $debug"
    cmp -s "$file" "$built" || fail "$1 is not build/$3"
    # Its debug link leads a debugger to the information kept beside it (the CRC must match).
    linked=$( ("$OBJDUMP" --dwarf=follow-links --dwarf=info "$built" 2>/dev/null || true) | head -n 1)
    [[ "$linked" == *"(loaded from $built.debug):" ]] ||
        fail "$1: no debug information found through its debug link in build/$3.debug"

    headers=$("$OBJDUMP" -p "$file")
    field() { echo "$headers" | awk -v f="$1" '$1 == f {print $2}'; }
    for kind in OSystem Subsystem; do
        v="$(field "Major${kind}Version").$(field "Minor${kind}Version")"
        awk -v v="$v" -v f="$floor" 'BEGIN { split(v, a, "."); split(f, b, ".");
            exit !(a[1] * 100 + a[2] <= b[1] * 100 + b[2]) }' ||
            fail "$1: its $kind version $v asks for more than Windows $floor"
    done
    # Imports as DLL!function, against the table of functions newer than some Windows.
    imports=$(echo "$headers" | awk '/DLL Name:/ {dll = toupper($3); next}
                /^\t[0-9a-f]+\t +[0-9]+  / {print dll "!" $3}')
    echo "$imports" | grep -q '^KERNEL32.DLL!GetProcAddress$' || fail "$1: its imports were not read"
    newer=$(echo "$imports" | awk -v f="$floor" 'BEGIN { split(f, b, "."); floor = b[1] * 100 + b[2] }
            FNR == NR { if ($1 !~ /^#/ && NF == 3) { split($3, a, "."); since[toupper($1) "!" $2] = $3;
                        rank[toupper($1) "!" $2] = a[1] * 100 + a[2] } next }
            ($1 in rank) && rank[$1] > floor { print "  " $1 " (Windows " since[$1] ")" }' \
            "$floor_table" -)
    [ -z "$newer" ] || fail "$1 imports functions newer than Windows $floor:"$'\n'"$newer"
    echo "ok: $1 carries no debug information and loads on Windows $floor ($(echo "$imports" | wc -l) imports)"
done

# --- The watch's task starts the launcher, which must open no console: the Windows subsystem.
subsystem=$("$OBJDUMP" -p "$shipped/core/kyrw.exe" | awk '$1 == "Subsystem" {print $2}')
[ "$subsystem" = 00000002 ] || fail "core/kyrw.exe is not of the Windows subsystem (Subsystem $subsystem)"
echo "ok: core/kyrw.exe opens no console"

# --- The module's first icon group is the computer (icon 1, drive.ico): a host that shows a
# module's first icon (ExtractIconEx index 0, Double Commander in its network root) shows it.
# Named groups would sort before it in the resource directory: there must be none.
for module in Talvix.wfx64 Talvix.wfx; do
    groups=$("$OBJDUMP" -p "$shipped/$module" | awk '
        /^The \.rsrc Resource Directory section:/ { inside = 1; next }
        !inside { next }
        /^[0-9a-f]+   Entry: ID: / { type = $4; sub(/,$/, "", type); next }
        type == "0x00000e" && /^[0-9a-f]+    Name Table:/ { names = $0; sub(/.*Num Names: /, "", names); sub(/,.*/, "", names); print "names " names }
        type == "0x00000e" && /^[0-9a-f]+     Entry: ID: / { id = $4; sub(/,$/, "", id); print "id " id }')
    [ "$(echo "$groups" | sed -n 1p)" = "names 0" ] || fail "$module has named icon groups: $groups"
    [ "$(echo "$groups" | sed -n 2p)" = "id 0x000001" ] || fail "$module: its first icon group is not 1: $groups"
done
echo "ok: the first icon group of both modules is the computer"

# --- Installed as the file manager installs it: a new folder named after defaultdir.
installed="$work/plugins/wfx/$defaultdir"
mkdir -p "$installed"
unzip -q "$zip" -d "$installed"
core_version=$(wine "$installed/core/kyr.exe" --version 2>/dev/null | tr -d '\r')
sqlite=$(sqlite_version win32)
[ -n "$sqlite" ] || fail "no SQLite version in build/win32/deps/sqlite3/sqlite3.h"
[ "$core_version" = "kyr $version"$'\n'"SQLite $sqlite" ] || fail "kyr --version says '$core_version'"
no_sqlite_in "$installed/Talvix.wfx64" "$installed/Talvix.wfx" "$installed/talvix-check.exe"
echo "ok: the core carries SQLite $sqlite, the modules and the doctor none"

tree_of() { wine "$TOP/out/host/$2" "$(wine_path "$1/$3")" tree 2>/dev/null | tr -d '\r'; }
shows_default_tree() {
    local out
    out=$(tree_of "$@")
    echo "$out" | grep -q '^\\Local\\Volumes\\C  file' || { echo "$out"; fail "$3: no volume C"; }
    echo "$out" | grep -q '^\\Local\\Computer\\This computer  file' ||
        { echo "$out"; fail "$3: no computer item"; }
    echo "$out" | grep -q '^\\~UPDATE~  file' || { echo "$out"; fail "$3: no command entry at the root"; }
}
doctor() {
    (cd "$installed" && wine talvix-check.exe --core "$(wine_path "$installed/core/kyr.exe")" \
        2>/dev/null | tr -d '\r')
}

# Before the first listing only the sample lies there; the doctor checks that and says so.
report=$(doctor) || { echo "$report"; fail "talvix-check finds no section with the real core"; }
echo "$report" | grep -q '^only the sample exists' || { echo "$report"; fail "talvix-check: no word of the sample"; }
echo "$report" | grep -q '^  none$' || { echo "$report"; fail "talvix-check reports problems in the sample"; }
echo "$report" | grep -q '^result: [1-9]' || { echo "$report"; fail "talvix-check: no sections"; }
[ ! -e "$installed/talvix.json" ] || fail "talvix-check wrote talvix.json"
echo "ok: talvix-check on the sample, with the real core"

shows_default_tree "$installed" wfxhost.exe Talvix.wfx64
cmp -s "$installed/talvix.json" "$installed/talvix.sample.json" ||
    fail "the first listing did not make talvix.json from the sample"
shows_default_tree "$installed" wfxhost32.exe Talvix.wfx
echo "ok: both modules from the installed folder; the first use made talvix.json"

report=$(doctor) || { echo "$report"; fail "talvix-check on talvix.json"; }
echo "$report" | grep -q '^configuration: .*talvix\.json$' || { echo "$report"; fail "talvix-check reads another file"; }
! echo "$report" | grep -q '^only the sample' || { echo "$report"; fail "talvix-check speaks of the sample"; }

# An upgrade unpacks every file of the archive over the installed ones; the user's edited
# configuration stays, and is what both modules read.
sed -i 's/"id": "Volumes"/"id": "Laufwerke"/' "$installed/talvix.json"
grep -q '"Laufwerke"' "$installed/talvix.json" || fail "the sample has no Volumes list to rename"
cp "$installed/talvix.json" "$work/edited.json"
unzip -q -o "$zip" -d "$installed"
cmp -s "$installed/talvix.json" "$work/edited.json" || fail "the upgrade changed talvix.json"
for pair in "wfxhost.exe Talvix.wfx64" "wfxhost32.exe Talvix.wfx"; do
    set -- $pair
    out=$(tree_of "$installed" "$1" "$2")
    echo "$out" | grep -q '^\\Local\\Laufwerke\\C  file' || { echo "$out"; fail "$2: not the edited file"; }
    ! echo "$out" | grep -q '^\\Local\\Volumes' || { echo "$out"; fail "$2: the sample's section"; }
done
cmp -s "$installed/talvix.json" "$work/edited.json" || fail "a listing changed the edited talvix.json"
echo "ok: an upgrade keeps the edited talvix.json"

# A folder the user may not write (installed by an administrator): nothing is made, and the
# drive shows only its command entry. Wine creates files with the rights of the wineserver's
# user; for root, whom no permission stops, the folder is made immutable as well.
locked="$work/locked/$defaultdir"
mkdir -p "$locked"
unzip -q "$zip" -d "$locked"
chmod a-w "$locked"
[ "$(id -u)" != 0 ] || chattr +i "$locked" 2>/dev/null || true
if touch "$locked/probe" 2>/dev/null; then
    fail "cannot deny creating files in a folder here (neither permissions nor chattr +i)"
fi
for pair in "wfxhost.exe Talvix.wfx64" "wfxhost32.exe Talvix.wfx"; do
    set -- $pair
    out=$(tree_of "$locked" "$1" "$2")
    [ "$(echo "$out" | grep '^\\Local\\' | cut -d' ' -f1)" = '\Local\~UPDATE~' ] ||
        { echo "$out"; fail "$2: not the tree without configuration in a locked folder"; }
    echo "$out" | grep -q '^\\Local  folder' || { echo "$out"; fail "$2: no local drive"; }
done
[ ! -e "$locked/talvix.json" ] || fail "talvix.json appeared in the locked folder"
echo "ok: a folder that denies the copy gives the tree without configuration"

# ... and says why, in the drive's details and in the about box, naming the file and its folder.
why="talvix.json is missing in $(wine_path "$locked")\\ and cannot be made there from talvix.sample.json"
for pair in "wfxhost.exe Talvix.wfx64" "wfxhost32.exe Talvix.wfx"; do
    set -- $pair
    details="$work/details-$1.txt"
    wine "$TOP/out/host/$1" "$(wine_path "$locked/$2")" get '\Local' "$(wine_path "$details")" \
        >/dev/null 2>&1 || true
    grep -qF "configuration = none: $why" "$details" 2>/dev/null ||
        { cat "$details" 2>/dev/null; fail "$2: the drive's details do not say why it is empty"; }
    about=$(wine "$TOP/out/host/$1" "$(wine_path "$locked/$2")" props '\' 2>/dev/null | tr -d '\r')
    echo "$about" | grep -qF "No configuration: $why" ||
        { echo "$about"; fail "$2: the about box does not say why the drive is empty"; }
    echo "$about" | grep -qF "Talvix $version: " || { echo "$about"; fail "$2: the about box has no version"; }
done
[ ! -e "$locked/talvix.json" ] || fail "talvix.json appeared in the locked folder"
echo "ok: the drive's details and the about box say why the drive is empty"

# The doctor there finds that the plugin cannot make talvix.json, says what to do, and fails.
set +e
report=$(cd "$locked" && wine talvix-check.exe 2>/dev/null | tr -d '\r')
code=$?
set -e
doctor_refuses_locked "$report" "$code"
echo "ok: talvix-check in the locked folder says why and what to do, exit code $code"
