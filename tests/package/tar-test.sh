#!/usr/bin/env bash
# Unpacks out/Talvix-linux.tar.gz into a fresh folder and shows the tree from there through the
# native stand-in, as a Double Commander user who unpacked it would get it; checks that the
# module needs nothing beyond the C library and exports only the interface.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }

dir=$(mktemp -d "$TOP/build/tartest.XXXXXX")
trap 'rm -rf "$dir"' EXIT
tar -C "$dir" -xzf "$TOP/out/Talvix-linux.tar.gz"
pkg="$dir/Talvix-linux"
for f in Talvix.wfx talvix.sample.json core/kyr talvix-check; do
    [ -f "$pkg/$f" ] || fail "the package lacks $f"
done
[ -x "$pkg/core/kyr" ] || fail "core/kyr is not executable"

file -b "$pkg/Talvix.wfx" | grep -q '^ELF 64-bit LSB shared object, x86-64' || fail "Talvix.wfx is no 64-bit ELF object"
needed=$(readelf -d "$pkg/Talvix.wfx" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for lib in $needed; do
    case "$lib" in
    libc.so.6 | libm.so.6 | ld-linux-x86-64.so.2) ;;
    *) fail "Talvix.wfx needs $lib" ;;
    esac
done
exports=$(nm -D --defined-only "$pkg/Talvix.wfx" | awk '{print $3}' | sort | tr '\n' ' ')
expected=$(sed -n 's/^ *\(Fs[A-Za-z]*\|ExtensionInitialize\);$/\1/p' "$TOP/src/plugin/Talvix.map" | sort | tr '\n' ' ')
[ "$exports" = "$expected" ] || fail "Talvix.wfx exports: $exports"
echo "ok: Talvix.wfx needs only $needed and exports the interface"

version=$(sed -n 's/^project(Talvix VERSION \([0-9.]*\).*/\1/p' "$TOP/CMakeLists.txt")
core_version=$("$pkg/core/kyr" --version)
[ "$core_version" = "kyr $version" ] || fail "kyr --version says '$core_version'"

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
