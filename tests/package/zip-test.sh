#!/usr/bin/env bash
# Unpacks out/Talvix.zip into a fresh folder and shows the tree from there with both modules,
# as a user who opened the zip would see it. Runs inside the test layers' Wine session.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
. "$TOP/scripts/lib/wine.sh"
fail() { echo "FAIL: $*"; exit 1; }

dir=$(mktemp -d "$TOP/build/ziptest.XXXXXX")
trap 'rm -rf "$dir"' EXIT
unzip -q "$TOP/out/Talvix.zip" -d "$dir"
for f in Talvix.wfx Talvix.wfx64 talvix.json pluginst.inf core/kyr.exe talvix-check.exe; do
    [ -f "$dir/Talvix/$f" ] || fail "the zip lacks $f"
done

version=$(sed -n 's/^project(Talvix VERSION \([0-9.]*\).*/\1/p' "$TOP/CMakeLists.txt")
grep -q "^type=wfx" "$dir/Talvix/pluginst.inf" || fail "pluginst.inf: no type=wfx"
grep -q "^file=Talvix.wfx" "$dir/Talvix/pluginst.inf" || fail "pluginst.inf: no file"
grep -q "^version=$version" "$dir/Talvix/pluginst.inf" || fail "pluginst.inf: not version $version"
core_version=$(wine "$dir/Talvix/core/kyr.exe" --version 2>/dev/null | tr -d '\r')
[ "$core_version" = "kyr $version" ] || fail "kyr --version says '$core_version'"

for pair in "Talvix.wfx64 wfxhost.exe" "Talvix.wfx wfxhost32.exe"; do
    set -- $pair
    out=$(wine "$TOP/out/host/$2" "$(wine_path "$dir/Talvix/$1")" tree 2>/dev/null | tr -d '\r')
    echo "$out" | grep -q '^\\Local\\Volumes\\C  file' || { echo "$out"; fail "$1: no volume C"; }
    echo "$out" | grep -q '^\\Local\\Computer\\This computer  file' || fail "$1: no computer item"
    echo "$out" | grep -q '^\\~UPDATE~  file' || fail "$1: no command entry at the root"
    echo "ok: $1 from the unpacked zip"
done

# The doctor finds the configuration beside it and runs the real core through the runner.
report=$(cd "$dir/Talvix" && wine talvix-check.exe --core "$(wine_path "$dir/Talvix/core/kyr.exe")" 2>/dev/null | tr -d '\r') ||
    { echo "$report"; fail "talvix-check finds no section with the real core"; }
echo "$report" | grep -q '^  none$' || { echo "$report"; fail "talvix-check reports problems in the default configuration"; }
echo "$report" | grep -q '^result: [1-9]' || { echo "$report"; fail "talvix-check: no sections"; }
echo "ok: talvix-check on the unpacked zip with the real core"
