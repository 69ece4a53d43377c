#!/usr/bin/env bash
# Unpacks out/Talvix-linux.tar.gz into a fresh folder and shows the tree from there through the
# native stand-in, as a Double Commander user who unpacked it would get it; checks that the
# module needs nothing beyond the C library, that every binary holds the glibc floor, and that
# the module exports only the interface.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
. "$TOP/tests/package/lib.sh"

dir=$(mktemp -d "$TOP/build/tartest.XXXXXX")
cleanup() {
    chattr -R -i "$dir" 2>/dev/null || true
    chmod -R u+w "$dir" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
# The real core keeps its disk history: in the test's folder where scripts/test gives none.
export XDG_STATE_HOME="${XDG_STATE_HOME:-$dir/state}"
tar -C "$dir" -xzf "$TOP/out/Talvix-linux.tar.gz"
pkg="$dir/Talvix-linux"
for f in Talvix.wfx talvix.sample.json core/kyr talvix-check; do
    [ -f "$pkg/$f" ] || fail "the package lacks $f"
done
[ -x "$pkg/core/kyr" ] || fail "core/kyr is not executable"

file -b "$pkg/Talvix.wfx" | grep -q '^ELF 64-bit LSB shared object, x86-64' || fail "Talvix.wfx is no 64-bit ELF object"

# Every binary runs on the oldest C library the edition names: it needs only the C library's own
# files, and no symbol of a version above the floor.
floor=$(sed -n 's/^set(TALVIX_GLIBC_FLOOR \([0-9.]*\))$/\1/p' "$TOP/cmake/GlibcFloor.cmake")
[ -n "$floor" ] || fail "no glibc floor in cmake/GlibcFloor.cmake"
# above_floor FILE: the symbols FILE needs from a glibc newer than the floor, "name (GLIBC_x)".
above_floor() {
    objdump -T "$1" | awk -v floor="$floor" '
        function rank(v, p) { split(v, p, "."); return p[1] * 10000 + p[2] * 100 + p[3] }
        match($0, /\(GLIBC_[0-9.]+\)/) {
            v = substr($0, RSTART + 7, RLENGTH - 8)
            if (rank(v) > rank(floor)) print "  " $NF " (GLIBC_" v ")"
        }'
}
# The check itself, on a binary built against this machine's newer glibc: the stand-in.
[ -n "$(above_floor "$TOP/out/host/wfxhost-linux")" ] ||
    fail "the glibc check finds nothing above $floor even in out/host/wfxhost-linux"
for f in Talvix.wfx core/kyr talvix-check; do
    newer=$(above_floor "$pkg/$f")
    [ -z "$newer" ] || fail "$f needs a glibc newer than $floor:"$'\n'"$newer"
    for lib in $(readelf -d "$pkg/$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        case "$lib" in
        libc.so.6 | libm.so.6 | libpthread.so.0 | libdl.so.2 | ld-linux-x86-64.so.2) ;;
        *) fail "$f needs $lib" ;;
        esac
    done
done
needed=$(readelf -d "$pkg/Talvix.wfx" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
echo "ok: the module, the core and the doctor need only the C library and no symbol above glibc $floor"
exports=$(nm -D --defined-only "$pkg/Talvix.wfx" | awk '{print $3}' | sort | tr '\n' ' ')
expected=$(sed -n 's/^ *\(Fs[A-Za-z]*\|ExtensionInitialize\);$/\1/p' "$TOP/src/plugin/Talvix.map" | sort | tr '\n' ' ')
[ "$exports" = "$expected" ] || fail "Talvix.wfx exports: $exports"
echo "ok: Talvix.wfx needs only $needed and exports the interface"

version=$(sed -n 's/^project(Talvix VERSION \([0-9.]*\).*/\1/p' "$TOP/CMakeLists.txt")
core_version=$("$pkg/core/kyr" --version)
sqlite=$(sqlite_version linux)
[ -n "$sqlite" ] || fail "no SQLite version in build/linux/deps/sqlite3/sqlite3.h"
[ "$core_version" = "kyr $version"$'\n'"SQLite $sqlite" ] || fail "kyr --version says '$core_version'"
no_sqlite_in "$pkg/Talvix.wfx" "$pkg/talvix-check"
echo "ok: the core carries SQLite $sqlite, the module and the doctor none"

out=$("$TOP/out/host/wfxhost-linux" "$pkg/Talvix.wfx" tree)
echo "$out" | grep -q '^/Local/Volumes/.*  file' || { echo "$out"; fail "no volume"; }
echo "$out" | grep -q '^/~UPDATE~  file' || { echo "$out"; fail "no command entry at the root"; }
echo "ok: the tree from the unpacked package"

report=$(cd "$pkg" && ./talvix-check --core "$pkg/core/kyr") ||
    { echo "$report"; fail "talvix-check finds no section with the real core"; }
echo "$report" | grep -q '^result: [1-9]' || { echo "$report"; fail "talvix-check: no sections"; }
# The Linux edition reads its configuration as UTF-8, and the doctor says so.
echo "$report" | grep -q '^file: .*(UTF-8)$' || { echo "$report"; fail "talvix-check: not read as UTF-8"; }
echo "ok: talvix-check on the unpacked package with the real core"

version_line=$("$pkg/talvix-check" --version)
[ "$version_line" = "talvix-check $version" ] || fail "talvix-check --version says '$version_line'"
echo "ok: talvix-check --version"

# The stand-in calls setlocale(LC_ALL, "") as Double Commander does; under a German locale every
# number the module shows is the same as in a host that keeps the "C" locale, with the user's
# ",". A fixed document from the fake core, so that both runs see the same numbers.
fixed="$dir/fixed"
mkdir -p "$fixed/core"
cp "$pkg/Talvix.wfx" "$pkg/talvix.sample.json" "$fixed/"
cp "$TOP/build/linux/bin/fakecore" "$fixed/core/kyr"
cp "$TOP/tests/fixtures/kyr-linux-two-disks.json" "$fixed/core/doc.json"
printf 'connect\nwritefile doc.json 4096\n' >"$fixed/core/behaviour.txt"
host_out() { LC_ALL=de_DE.UTF-8 "$TOP/out/host/wfxhost-linux" "$fixed/Talvix.wfx" "$@"; }
for command in tree "props /Local"; do
    # shellcheck disable=SC2086
    with=$(host_out $command) without=$(host_out $command --c-locale)
    [ "$with" = "$without" ] ||
        { diff <(echo "$without") <(echo "$with"); fail "$command: the host's locale changes the numbers"; }
done
details=$(host_out get /Local "$dir/local.txt" >/dev/null && cat "$dir/local.txt")
echo "$details" | grep -q '^Size = 465,8 GiB (500.107.862.016 bytes)$' ||
    { echo "$details"; fail "a disk's size under the German locale"; }
echo "ok: the German locale set by the host changes no number"

# A folder the user may not write: the drive's details and the about box say why it is empty,
# and the doctor says that the plugin cannot make talvix.json there, what to do, and fails. For
# root, whom no permission stops, the folder is made immutable as well.
locked="$dir/locked"
mkdir -p "$locked"
tar -C "$locked" -xzf "$TOP/out/Talvix-linux.tar.gz"
locked="$locked/Talvix-linux"
chmod a-w "$locked"
[ "$(id -u)" != 0 ] || chattr +i "$locked" 2>/dev/null || true
if touch "$locked/probe" 2>/dev/null; then
    fail "cannot deny creating files in a folder here (neither permissions nor chattr +i)"
fi
why="talvix.json is missing in $locked/ and cannot be made there from talvix.sample.json"
"$TOP/out/host/wfxhost-linux" "$locked/Talvix.wfx" get /Local "$dir/locked.txt" >/dev/null
grep -qF "configuration = none: $why" "$dir/locked.txt" ||
    { cat "$dir/locked.txt"; fail "the drive's details do not say why it is empty"; }
about=$("$TOP/out/host/wfxhost-linux" "$locked/Talvix.wfx" props /)
echo "$about" | grep -qF "No configuration: $why" || { echo "$about"; fail "the about box does not say why"; }
echo "$about" | grep -qF "Talvix $version: " || { echo "$about"; fail "the about box has no version"; }
set +e
report=$(cd "$locked" && ./talvix-check)
code=$?
set -e
doctor_refuses_locked "$report" "$code"
[ ! -e "$locked/talvix.json" ] || fail "talvix.json appeared in the locked folder"
echo "ok: a folder that denies the copy: the drive, the about box and talvix-check say why"
