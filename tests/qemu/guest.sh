#!/bin/sh
# The real-kernel layer's steps inside the guest, run by its PID 1 from the share (/mnt/talvix,
# with kyr beside this script). Each result goes into out/ on the share; "step NAME" lines on
# the console and in out/steps say how far it came. Between the two readings the test on the
# host sets the NVMe controller's critical warning through QMP: out/reading1 says we are ready
# for it, the host's warning-set says it is done. Last, the watch on, run and off through a
# systemd user instance.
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

# The watch turned on and off for real: a systemd user instance of a user of its own, with its
# session bus. PID 1 is not systemd here, so the instance gets what a system manager would give
# it: a cgroup delegated to the user, the runtime folder, and the mark of a system booted with
# systemd, without which a user instance refuses to start (made only now: the readings above
# are of a system without it). What each command said goes into out/watch/; check.py reads it.
W=$OUT/watch
mkdir -p "$W"
mount -t cgroup2 cgroup2 /sys/fs/cgroup || fail "cannot mount the cgroup2 hierarchy"
useradd --create-home --uid 1000 --shell /bin/sh ann || fail "cannot add the user"
mkdir -p /run/user/1000 /sys/fs/cgroup/user-1000 /run/systemd/system
chown ann:ann /run/user/1000 /sys/fs/cgroup/user-1000 /sys/fs/cgroup/user-1000/cgroup.procs \
    /sys/fs/cgroup/user-1000/cgroup.subtree_control /sys/fs/cgroup/user-1000/cgroup.threads
chmod 700 /run/user/1000
# as_ann COMMAND...: runs it as the user, in the environment of a login with its session bus.
ANN="HOME=/home/ann USER=ann LOGNAME=ann SHELL=/bin/sh PATH=/usr/local/bin:/usr/bin:/bin
XDG_RUNTIME_DIR=/run/user/1000 DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus"
# shellcheck disable=SC2086 # the environment's words
as_ann() { setpriv --reuid=1000 --regid=1000 --init-groups env -i $ANN "$@"; }
as_ann dbus-daemon --session --address=unix:path=/run/user/1000/bus --fork --nopidfile ||
    fail "the user's session bus does not start"
# The user's manager, in its own cgroup (the shell moves in, then becomes the manager); its
# output stays in the results.
# shellcheck disable=SC2016,SC2086 # $$ is the inner shell's
sh -c 'echo $$ >/sys/fs/cgroup/user-1000/cgroup.procs && exec "$@"' sh \
    setpriv --reuid=1000 --regid=1000 --init-groups env -i $ANN \
    /usr/lib/systemd/systemd --user >"$W/systemd-user.log" 2>&1 &
# Up once it has finished starting: "running", or "degraded" where a unit of its own failed.
user_manager_up() {
    state=$(as_ann systemctl --user is-system-running 2>/dev/null)
    [ "$state" = running ] || [ "$state" = degraded ]
}
until_ok 600 user_manager_up ||
    fail "the systemd user instance did not start within 600 s: $(as_ann systemctl --user is-system-running 2>&1)"
step "systemd user instance" "$(as_ann systemctl --user --version | head -n 1)"

# record NAME COMMAND...: what the command said, and its exit code, as out/watch/NAME.txt and .rc.
record() {
    name=$1
    shift
    rc=0
    as_ann "$@" >"$W/$name.txt" 2>&1 || rc=$?
    echo "$rc" >"$W/$name.rc"
}
record history-before "$S/kyr" --print history
record on "$S/kyr" watch on
record timers-on systemctl --user list-timers --all --no-pager
record enabled-on systemctl --user is-enabled talvix-watch.timer
record status-on "$S/kyr" watch status
# A oneshot service: start returns once its run has ended.
record start systemctl --user start talvix-watch.service
record result systemctl --user show --property=Result --property=ExecMainStatus talvix-watch.service
record history-after "$S/kyr" --print history
record status-ran "$S/kyr" watch status
record off "$S/kyr" watch off
record timers-off systemctl --user list-timers --all --no-pager
record units-off systemctl --user list-unit-files --no-pager 'talvix*'
record status-off "$S/kyr" watch status
ls -A /home/ann/.config/systemd/user >"$W/unit-folder-off.txt" 2>&1
step watch "on, run and off through the user's systemd"
step "done"
