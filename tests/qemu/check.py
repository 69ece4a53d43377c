#!/usr/bin/env python3
"""check.py RESULTS: holds the core's documents from the guest against smartctl's, reading by
reading (1: both disks as they came; 2: after the NVMe controller's critical warning was set to
8 through QMP), then the watch turned on, run and off through the guest user's systemd. Prints
one line for each check, the reason of each failure, and exits 1 on any."""
import json
import os
import re
import sys

RESULTS = sys.argv[1]
ATA, NVME = "sda", "nvme0n1"
failures = []

# The core's NVMe log keys, smartctl's, and udisks2's SmartGetAttributes' (None: udisks2 gives it
# as a property of the controller, or not at all).
NVME_KEYS = [
    ("criticalWarning", "critical_warning", None),
    ("temperature", "temperature", None),
    ("availableSpare", "available_spare", "avail_spare"),
    ("availableSpareThreshold", "available_spare_threshold", "spare_thresh"),
    ("percentageUsed", "percentage_used", "percent_used"),
    ("dataUnitsRead", "data_units_read", "total_data_read"),
    ("dataUnitsWritten", "data_units_written", "total_data_written"),
    ("hostReadCommands", "host_reads", None),
    ("hostWriteCommands", "host_writes", None),
    ("controllerBusyMinutes", "controller_busy_time", "ctrl_busy_time"),
    ("powerCycles", "power_cycles", "power_cycles"),
    ("powerOnHours", "power_on_hours", None),
    ("unsafeShutdowns", "unsafe_shutdowns", "unsafe_shutdowns"),
    ("mediaErrors", "media_errors", "media_errors"),
    ("errorLogEntries", "num_err_log_entries", "num_err_log_entries"),
    ("warningTemperatureMinutes", "warning_temp_time", "warning_temp_time"),
    ("criticalTemperatureMinutes", "critical_comp_time", "critical_temp_time"),
]
# The core's flag for each bit of the critical warning, from bit 0 on.
NVME_BITS = ["spareBelowThreshold", "temperatureOutOfRange", "reliabilityDegraded", "readOnly",
             "volatileBackupFailed", "persistentMemoryReadOnly"]


def load(name):
    path = os.path.join(RESULTS, name)
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise SystemExit("Failure: %s cannot be read as JSON: %s" % (path, e))


def check(title, problems):
    """One check: its title, and the list of what is wrong (empty: it holds)."""
    if problems:
        failures.append(title)
        print("FAIL %s" % title)
        for p in problems:
            print("       %s" % p)
    else:
        print("ok   %s" % title)


def udisks_attributes(name):
    """SmartGetAttributes' a{sv} as busctl wrote it, by name, without the variants' types."""
    reply = load(name)
    data = reply.get("data", [{}])[0]
    return {k: v.get("data") if isinstance(v, dict) else v for k, v in data.items()}


def shown_raw(attribute):
    """The raw value as smartctl shows it: "31 (Min/Max 31/31)" packs more than the figure."""
    match = re.match(r"\s*(\d+)", attribute["raw"]["string"])
    return int(match.group(1)) if match else attribute["raw"]["value"]


def disk(doc, name):
    return next((d for d in doc.get("disks", []) if d.get("name") == name), None)


def reading(n):
    doc = load("kyr-%d.json" % n)
    ata_smart = load("smartctl-ata-%d.json" % n)
    nvme_smart = load("smartctl-nvme-%d.json" % n)
    disks = {ATA: (disk(doc, ATA), ata_smart), NVME: (disk(doc, NVME), nvme_smart)}
    for name, (d, _) in disks.items():
        if d is None:
            raise SystemExit("Failure: reading %d: the core shows no disk %s (it shows %s)" % (
                n, name, [x.get("name") for x in doc.get("disks", [])]))
    return doc, disks


def same_disks(n, disks):
    for name, (d, smart) in disks.items():
        check("reading %d, %s: serial as smartctl reads it" % (n, name),
              [] if d.get("serial") == smart.get("serial_number") else
              ["core %r, smartctl %r" % (d.get("serial"), smart.get("serial_number"))])
        # libata cuts the model in /sys to 16 characters ("QEMU SATA test d"); smartctl and
        # udisks2 read the whole name, and so must the core.
        check("reading %d, %s: the whole model name, as smartctl reads it" % (n, name),
              [] if d.get("model") == smart.get("model_name") else
              ["core %r, smartctl %r" % (d.get("model"), smart.get("model_name"))])
        passed = smart.get("smart_status", {}).get("passed")
        check("reading %d, %s: SMART status as smartctl's (passed: %s)" % (n, name, passed),
              [] if d.get("failurePredicted") is (not passed) else
              ["core failurePredicted %r, status %r" % (d.get("failurePredicted"), d.get("status"))])
        t = smart.get("temperature", {}).get("current")
        check("reading %d, %s: temperature as smartctl's (%s °C)" % (n, name, t),
              [] if t is not None and abs(d.get("temperature", -1000) - t) <= 1 else
              ["core %r °C" % d.get("temperature")])


def ata_attributes(n, doc, smart):
    ours = {h["id"]: h for h in doc["health"] if h.get("disk") == ATA and isinstance(h.get("id"), int)}
    theirs = {a["id"]: a for a in smart.get("ata_smart_attributes", {}).get("table", [])}
    problems = []
    if not theirs:
        problems.append("smartctl read no attributes")
    if set(ours) != set(theirs):
        problems.append("attributes: core %s, smartctl %s" % (sorted(ours), sorted(theirs)))
    for i in sorted(set(ours) & set(theirs)):
        o, t = ours[i], theirs[i]
        want = {"current": t["value"], "worst": t["worst"], "threshold": t["thresh"], "raw": shown_raw(t)}
        for field, value in want.items():
            if o.get(field) != value:
                problems.append("attribute %d (%s) %s: core %r, smartctl %r" % (i, t["name"], field, o.get(field), value))
    check("reading %d, %s: every ATA attribute as smartctl's (%d)" % (n, ATA, len(theirs)), problems)


def nvme_log(n, doc, smart):
    logs = [x for x in doc.get("nvme", []) if x.get("disk") == NVME]
    theirs = smart.get("nvme_smart_health_information_log", {})
    given = udisks_attributes("udisks-nvme-%d.json" % n)
    problems, unread = [], []
    if len(logs) != 1:
        problems.append("the core gives %d health logs for %s" % (len(logs), NVME))
    if not theirs:
        problems.append("smartctl read no health log")
    log = logs[0] if logs else {}
    for key, smart_key, udisks_key in NVME_KEYS:
        if key not in log:
            if udisks_key and udisks_key in given:
                problems.append("%s: udisks2 gives %s = %r, the core drops it" % (key, udisks_key, given[udisks_key]))
            elif smart_key in theirs:
                unread.append(smart_key)
            continue
        want = theirs.get(smart_key)
        off = abs(log[key] - want) > 0.5 if key == "temperature" and want is not None else log[key] != want
        if off:
            problems.append("%s: core %r, smartctl %s %r" % (key, log[key], smart_key, want))
    sensors = theirs.get("temperature_sensors", [])
    for i, want in enumerate(sensors):
        key = "temperatureSensor%d" % (i + 1)
        if key in log and abs(log[key] - want) > 0.5:
            problems.append("%s: core %r, smartctl %r" % (key, log[key], want))
    bits = theirs.get("critical_warning", 0)
    for bit, key in enumerate(NVME_BITS):
        if log.get(key) is not bool(bits & (1 << bit)):
            problems.append("%s: core %r, smartctl's critical warning %d" % (key, log.get(key), bits))
    # The rows the tree shows are the log's own figures.
    for row in (h for h in doc.get("health", []) if h.get("disk") == NVME and "key" in h):
        if row.get("raw") != log.get(row["key"]):
            problems.append("the row %r shows %r, the log holds %r" % (row.get("name"), row.get("raw"), log.get(row["key"])))
    title = "reading %d, %s: the NVMe health log as smartctl's" % (n, NVME)
    if unread:
        title += " (not given by udisks2: %s)" % ", ".join(unread)
    check(title, problems)


def verdicts(n, disks, want):
    for name, verdict in want.items():
        d = disks[name][0]
        check("reading %d, %s: verdict %s" % (n, name, verdict),
              [] if d.get("verdict") == verdict else
              ["core %r: %s" % (d.get("verdict"), "; ".join(d.get("reasons", [])))])


def no_absolute_zero(n, doc):
    # A lower limit of 0 K that the device reports is no limit, and no reading of -273.15 °C.
    rows = ["%s %s %s %r" % (h.get("disk"), h.get("id"), f, h[f]) for h in doc.get("health", [])
            for f in ("min", "max", "critical", "lowCritical", "celsius")
            if isinstance(h.get(f), (int, float)) and h[f] <= -273]
    check("reading %d: no temperature limit of 0 K shown as a limit" % n, rows)


doc, disks = reading(1)
same_disks(1, disks)
ata_attributes(1, doc, disks[ATA][1])
nvme_log(1, doc, disks[NVME][1])
no_absolute_zero(1, doc)
verdicts(1, disks, {ATA: "good", NVME: "good"})

# After the critical warning 8 (media read-only) and udisks2's SmartUpdate.
doc, disks = reading(2)
nvme_smart = disks[NVME][1]
check("reading 2, %s: smartctl reads critical warning 8 and FAILED" % NVME,
      [] if nvme_smart.get("nvme_smart_health_information_log", {}).get("critical_warning") == 8
      and nvme_smart.get("smart_status", {}).get("passed") is False else
      ["smartctl: %r" % nvme_smart.get("smart_status")])
nvme_log(2, doc, nvme_smart)
same_disks(2, {NVME: disks[NVME]})
verdicts(2, disks, {ATA: "good", NVME: "bad"})

# The watch turned on, run once and turned off through the guest user's systemd instance.
def said(name):
    """What the guest's command NAME printed, and its exit code."""
    try:
        with open(os.path.join(RESULTS, "watch", name + ".txt")) as f:
            out = f.read()
        with open(os.path.join(RESULTS, "watch", name + ".rc")) as f:
            return out, int(f.read())
    except (OSError, ValueError) as e:
        raise SystemExit("Failure: the guest left no result of %s: %s" % (name, e))


def exits(name, want=0):
    out, rc = said(name)
    return [] if rc == want else ["%s exits %d, not %d: %s" % (name, rc, want, out.strip())]


def samples(name):
    out, rc = said(name)
    try:
        entries = json.loads(out)["history"]
    except (ValueError, KeyError, TypeError):
        raise SystemExit("Failure: kyr history in the guest (%s) gave no document: %s" % (name, out))
    return {e.get("name"): e.get("samples") for e in entries}


UNITS = "/home/ann/.config/systemd/user"
out, _ = said("on")
check("watch on: the units written and the timer enabled through the user's systemd",
      exits("on") + ([] if "watch on: %s/talvix-watch.timer, every hour" % UNITS in out.splitlines()
                     else ["kyr said: %r" % out]))
out, _ = said("timers-on")
enabled, _ = said("enabled-on")
check("watch on: systemctl --user list-timers shows talvix-watch.timer, enabled",
      exits("timers-on") + exits("enabled-on") +
      ([] if re.search(r"talvix-watch\.timer\s+talvix-watch\.service", out) else
       ["list-timers: %s" % out]) + ([] if enabled.strip() == "enabled" else ["is-enabled: %r" % enabled]))
out, _ = said("status-on")
check("watch status says on, enabled, with the user instance running",
      exits("status-on") + ([] if out == "watch on (systemd user timer talvix-watch.timer in %s); never ran\n" % UNITS
                            else ["kyr said: %r" % out]))
out, _ = said("result")
check("the service started once ran kyr watch run to its end",
      exits("start") + ([] if "Result=success" in out and "ExecMainStatus=0" in out else ["systemctl show: %r" % out]))
before, after = samples("history-before"), samples("history-after")
# At least one: should the guest's clock pass the hour meanwhile, the timer's own run takes
# that hour's sample too.
check("the watch run took the hour's sample of each disk",
      ["%s: %s samples before, %s after" % (d, before.get(d, 0), after.get(d))
       for d in (ATA, NVME) if (after.get(d) or 0) < before.get(d, 0) + 1])
out, _ = said("status-ran")
check("watch status says when the watch last ran",
      exits("status-ran") + ([] if re.fullmatch(r"watch on \(.*\); last ran \d{4}-\d\d-\d\dT[\d:]+Z\n", out)
                             else ["kyr said: %r" % out]))
timers, _ = said("timers-off")
units, _ = said("units-off")
status, _ = said("status-off")
try:
    with open(os.path.join(RESULTS, "watch", "unit-folder-off.txt")) as f:
        left = f.read()
except OSError as e:
    left = "not read: %s" % e
check("watch off: no unit, no timer, nothing left in the unit folder, status off",
      exits("off") + ([] if "talvix" not in timers else ["list-timers: %s" % timers]) +
      ([] if "talvix" not in units else ["list-unit-files: %s" % units]) +
      ([] if left == "" else ["%s holds: %s" % (UNITS, left.split())]) +
      ([] if status.startswith("watch off; last ran ") else ["kyr said: %r" % status]))

if failures:
    for title in failures:
        print("Failure: %s" % title)
    print("check: %d failed" % len(failures))
    sys.exit(1)
print("check: every check holds")
