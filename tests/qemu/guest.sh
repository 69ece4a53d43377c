#!/bin/sh
# The real-kernel layer's steps inside the guest, run by its PID 1 from the share (/mnt/talvix,
# with kyr beside this script). Each result goes into out/ on the share; "step NAME" lines on
# the console and in out/steps say how far it came. Between the two readings the test on the
# host sets the NVMe controller's critical warning through QMP: out/reading1 says we are ready
# for it, the host's warning-set says it is done.
S=/mnt/talvix
OUT=$S/out
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
step() { echo "talvix-guest: step $*" | tee -a "$OUT/steps" >/dev/console; }
fail() { echo "talvix-guest: FAIL $*" | tee -a "$OUT/steps" >/dev/console; exit 1; }

# until_ok SECONDS COMMAND...: polls COMMAND every half second. Seconds of the guest's clock,
# which counts instructions: a loaded host stretches them.
until_ok() {
    n=$(($1 * 2))
    shift
    while [ "$n" -gt 0 ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.5
        n=$((n - 1))
    done
    return 1
}

step booted "$(uname -r)"
mount -t tmpfs tmpfs /run 2>/dev/null || true
mount -t tmpfs tmpfs /tmp
mkdir -p /run/dbus /run/udev
[ -s /etc/machine-id ] || systemd-machine-id-setup >/dev/null 2>&1 || dbus-uuidgen --ensure=/etc/machine-id

# The disk drivers by name, and udev for block and nvme only: triggering every device costs
# many seconds under emulation.
modprobe -a ata_piix sd_mod nvme || fail "cannot load the disk drivers"
/usr/lib/systemd/systemd-udevd --daemon || fail "udevd does not start"
udevadm trigger --action=add --subsystem-match=block --subsystem-match=nvme
udevadm settle --timeout=300 || step "udev did not settle within 300 s; going on"
step udev "$(cd /dev && echo sd* nvme*)"

dbus-daemon --system --fork || fail "the system bus does not start"
/usr/libexec/udisks2/udisksd >"$OUT/udisksd.log" 2>&1 &
# No systemd as PID 1: ask the bus whether the name has an owner.
has_udisks() {
    busctl --system call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
        NameHasOwner s org.freedesktop.UDisks2 | grep -q 'b true'
}
until_ok 300 has_udisks || fail "udisksd did not take its name within 300 s"
step udisksd

# drives: the objects of the drives udisks2 shows.
drives() { busctl --system --list tree org.freedesktop.UDisks2 | grep '/drives/.'; }
has_drive() { drives | grep -q "$1"; }
until_ok 300 has_drive Talvix_ATA || fail "udisks2 shows no ATA drive: $(drives | tr '\n' ' ')"
until_ok 300 has_drive Talvix_NVMe || fail "udisks2 shows no NVMe drive: $(drives | tr '\n' ' ')"
ata=$(drives | grep Talvix_ATA | head -n 1)
nvme=$(drives | grep Talvix_NVMe | head -n 1)
step drives "$ata" "$nvme"

# SMART data read now, not whenever udisksd last did.
smart_update() {
    until_ok 120 busctl --system --timeout=120 call org.freedesktop.UDisks2 "$1" "$2" SmartUpdate 'a{sv}' 0 ||
        fail "SmartUpdate on $1 fails: $(busctl --system --timeout=120 call org.freedesktop.UDisks2 "$1" "$2" SmartUpdate 'a{sv}' 0 2>&1)"
}

# reading N: the core's document and smartctl's on both disks, into out/.
reading() {
    t0=$(date +%s%N)
    "$S/kyr" --print >"$OUT/kyr-$1.json" 2>"$OUT/kyr-$1.err" || fail "kyr --print exits $? in reading $1"
    t1=$(date +%s%N)
    smartctl -a -j /dev/sda >"$OUT/smartctl-ata-$1.json" 2>&1
    smartctl -a -j /dev/nvme0 >"$OUT/smartctl-nvme-$1.json" 2>&1
    # What udisks2 itself answered, so that the test can tell a fact the core dropped from one
    # udisks2 never gave.
    busctl --system --json=short call org.freedesktop.UDisks2 "$ata" org.freedesktop.UDisks2.Drive.Ata \
        SmartGetAttributes 'a{sv}' 0 >"$OUT/udisks-ata-$1.json" 2>&1
    busctl --system --json=short call org.freedesktop.UDisks2 "$nvme" org.freedesktop.UDisks2.NVMe.Controller \
        SmartGetAttributes 'a{sv}' 0 >"$OUT/udisks-nvme-$1.json" 2>&1
    step "reading$1" "(kyr took $(((t1 - t0) / 1000000)) ms of the guest's time)"
    : >"$OUT/reading$1"
}

smart_update "$ata" org.freedesktop.UDisks2.Drive.Ata
smart_update "$nvme" org.freedesktop.UDisks2.NVMe.Controller
reading 1

until_ok 900 test -e "$S/warning-set" || fail "the host did not set the critical warning within 900 s"
smart_update "$nvme" org.freedesktop.UDisks2.NVMe.Controller
reading 2
step "done"
