#!/usr/bin/env bash
# The Linux core on a real kernel: a Debian 13 guest under QEMU (scripts/setup makes its image)
# with one emulated NVMe disk and one ATA disk on the PIIX IDE bus, real udev and udisks2, and
# smartctl beside our core. The guest reads both disks twice (tests/qemu/guest.sh); between the
# readings the NVMe controller's critical warning is set through QMP. Then a user of the guest
# turns the watch on, runs it and turns it off through a systemd user instance of its own.
# check.py then holds the core's documents against smartctl's, and the watch's steps against
# what systemctl says.
#
# Pure emulation (TCG), never KVM: the KVM some machines offer cannot run a stock kernel, and
# one processor: two crashed one boot in two. The guest's clock counts instructions (-icount),
# not the host's time: a loaded machine slows the guest down without running out its time
# limits, the core's own run budget among them (with the host's clock, at a sixth of a processor
# the core gave up on the disks). Every wait on the host has a generous limit; a boot that
# crashes is tried once more, and the log says so.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
. "$TOP/scripts/lib/cache.sh"

fail() {
    echo "Failure: $*" >&2
    exit 1
}

qemu=$(command -v qemu-system-x86_64 || true)
[ -n "$qemu" ] || fail "qemu-system-x86_64 is missing: scripts/setup installs it (qemu-system-x86)"
guest=$(talvix_qemu_guest)
for f in root.img vmlinuz initrd.img; do
    [ -f "$guest/$f" ] || fail "the guest image is missing ($guest/$f): scripts/setup makes it"
done
cmp -s "$TOP/tests/qemu/talvix-init" "$guest/talvix-init" ||
    fail "the guest image holds another tests/qemu/talvix-init than this tree's: scripts/setup makes it anew"
kyr="$TOP/build/linux/bin/kyr"
[ -x "$kyr" ] || fail "$kyr is missing: build the linux preset first"

# The limit of one whole run, boot to power-off; about 30 s on an idle machine.
LIMIT=${TALVIX_QEMU_LIMIT:-900}
RESULTS="$TOP/build/test-logs/qemu-kernel"
work=$(mktemp -d "$TOP/build/qemu.XXXXXX")
QEMU_PID=
cleanup() {
    [ -n "$QEMU_PID" ] && kill "$QEMU_PID" 2>/dev/null && wait "$QEMU_PID" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

steps() { cat "$work/share/out/steps" 2>/dev/null || true; }
last_step() { steps | tail -n 1; }

# boot: one run of the guest; 0 when it did every step, 1 when it failed, 2 when it crashed.
boot() {
    rm -rf "$work/share" "$work"/*.img "$work/qmp.sock" "$work/console.log"
    mkdir -p "$work/share/out"
    cp "$TOP/tests/qemu/guest.sh" "$kyr" "$work/share/"
    truncate -s 256M "$work/ata.img" "$work/nvme.img"
    "$qemu" -machine pc -accel tcg -cpu max -smp 1 -m 512 -icount shift=0 -nodefaults -display none -no-reboot \
        -kernel "$guest/vmlinuz" -initrd "$guest/initrd.img" \
        -append "root=/dev/vda rw console=ttyS0 panic=-1 quiet init=/usr/local/sbin/talvix-init" \
        -drive "file=$guest/root.img,if=virtio,format=raw,snapshot=on" \
        -drive "file=$work/ata.img,if=none,id=ata,format=raw" \
        -device "ide-hd,drive=ata,bus=ide.0,unit=0,model=QEMU SATA test disk,serial=Talvix_ATA" \
        -drive "file=$work/nvme.img,if=none,id=nvm,format=raw" \
        -device "nvme,drive=nvm,id=nvme0,serial=Talvix_NVMe" \
        -virtfs "local,path=$work/share,mount_tag=talvix,security_model=none" \
        -qmp "unix:$work/qmp.sock,server=on,wait=off" \
        -serial "file:$work/console.log" >"$work/qemu.log" 2>&1 &
    QEMU_PID=$!
    local start=$SECONDS warned=
    while kill -0 "$QEMU_PID" 2>/dev/null; do
        if [ -z "$warned" ] && [ -e "$work/share/out/reading1" ]; then
            "$TOP/tests/qemu/qmp.py" "$work/qmp.sock" qom-set \
                '{"path": "/machine/peripheral/nvme0", "property": "smart_critical_warning", "value": 8}' \
                >/dev/null || { echo "QMP refused to set the critical warning"; return 1; }
            echo "after $((SECONDS - start)) s: critical warning 8 set through QMP"
            : >"$work/share/warning-set"
            warned=1
        fi
        if [ $((SECONDS - start)) -ge "$LIMIT" ]; then
            echo "the guest did not finish within $LIMIT s (last: $(last_step))"
            "$TOP/tests/qemu/qmp.py" "$work/qmp.sock" quit >/dev/null 2>&1 || kill "$QEMU_PID"
            wait "$QEMU_PID" 2>/dev/null || true
            QEMU_PID=
            # A guest that never came up crashed on its way; one that did has failed a step.
            if [ -z "$(steps)" ]; then return 2; else return 1; fi
        fi
        sleep 0.5
    done
    local rc=0
    wait "$QEMU_PID" || rc=$?
    QEMU_PID=
    echo "after $((SECONDS - start)) s: QEMU ended (exit $rc); the guest's last step: $(last_step)"
    grep -a -m 1 -E 'Kernel panic|general protection|BUG:' "$work/console.log" 2>/dev/null | sed 's/^/the kernel said: /' || true
    if steps | grep -q 'step done$'; then return 0; fi
    if steps | grep -q 'FAIL'; then return 1; fi
    return 2 # it ended before its steps did: a crash (QEMU's, or the kernel's panic=-1)
}

show_failure() {
    echo "the guest's steps:"
    steps | sed 's/^/    /'
    echo "QEMU's output:"
    sed 's/^/    /' "$work/qemu.log"
    echo "the guest's console (end):"
    tail -n 40 "$work/console.log" 2>/dev/null | sed 's/^/    /'
}

keep_results() {
    rm -rf "$RESULTS"
    mkdir -p "$RESULTS"
    cp -r "$work/share/out/." "$RESULTS/"
    cp "$work/console.log" "$work/qemu.log" "$RESULTS/" 2>/dev/null || true
}

echo "QEMU: $("$qemu" --version | head -n 1)"
started=$SECONDS
rc=0
boot || rc=$?
if [ $rc -eq 2 ]; then
    show_failure
    echo "the guest's boot crashed; booting it once more"
    rc=0
    boot || rc=$?
fi
keep_results
if [ $rc -ne 0 ]; then
    show_failure
    fail "the guest did not complete its steps (results in $RESULTS)"
fi
echo "the guest ran in $((SECONDS - started)) s; results in $RESULTS"
python3 "$TOP/tests/qemu/check.py" "$RESULTS"
