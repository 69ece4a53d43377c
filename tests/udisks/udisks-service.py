#!/usr/bin/python3
"""udisks2 as a test service: the objects and properties of the published interface, recorded
for four drives, on the bus whose address is given.

    udisks-service.py ADDRESS recorded   serves the drives below
    udisks-service.py ADDRESS silent     owns the daemon's name and never answers
    udisks-service.py ADDRESS valueless  answers GetManagedObjects with a reply of no value
    udisks-service.py ADDRESS valueless-smart  the drives, whose SmartGetAttributes answer so
    udisks-service.py ADDRESS rules      serves RULE_DRIVES: a drive for each rule of the verdict

Prints "ready" once it owns the name org.freedesktop.UDisks2.
"""
import sys
import time

import dbus
import dbus.bus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.UDisks2"
ROOT = "/org/freedesktop/UDisks2"
DRIVE = "org.freedesktop.UDisks2.Drive"
ATA = "org.freedesktop.UDisks2.Drive.Ata"
NVME = "org.freedesktop.UDisks2.NVMe.Controller"
BLOCK = "org.freedesktop.UDisks2.Block"
PARTITION = "org.freedesktop.UDisks2.Partition"

# SmartGetAttributes' pretty units
DIMENSIONLESS, MILLISECONDS, SECTORS, MILLIKELVIN = 1, 2, 3, 4
HOUR_MS = 3600 * 1000


def ata_row(id, name, flags, value, worst, threshold, pretty, unit):
    return dbus.Struct((dbus.Byte(id), name, dbus.UInt16(flags), dbus.Int32(value),
                        dbus.Int32(worst), dbus.Int32(threshold), dbus.Int64(pretty),
                        dbus.Int32(unit), dbus.Dictionary({}, signature="sv")))


def ata_properties(failing, temperature_k, power_on_hours, bad_sectors, failing_now):
    return {
        "SmartSupported": dbus.Boolean(True),
        "SmartEnabled": dbus.Boolean(True),
        "SmartUpdated": dbus.UInt64(1766570000),
        "SmartFailing": dbus.Boolean(failing),
        "SmartPowerOnSeconds": dbus.UInt64(power_on_hours * 3600),
        "SmartTemperature": dbus.Double(temperature_k),
        "SmartNumAttributesFailing": dbus.Int32(failing_now),
        "SmartNumAttributesFailedInThePast": dbus.Int32(0),
        "SmartNumBadSectors": dbus.Int64(bad_sectors),
        "SmartSelftestStatus": "success",
        "SmartSelftestPercentRemaining": dbus.Int32(-1),
        "PmSupported": dbus.Boolean(True),
        "PmEnabled": dbus.Boolean(True),
    }


def drive_properties(model, serial, size, rotation, connection):
    return {
        "Vendor": "", "Model": model, "Revision": "01.01A01", "Serial": serial,
        "WWN": "", "Id": model.replace(" ", "-") + "-" + serial,
        "Size": dbus.UInt64(size), "RotationRate": dbus.Int32(rotation),
        "Removable": dbus.Boolean(False), "MediaRemovable": dbus.Boolean(False),
        "Ejectable": dbus.Boolean(False), "ConnectionBus": connection,
        "Seat": "seat0", "CanPowerOff": dbus.Boolean(False),
    }


# Each drive: its object's name, its interfaces and the answer of its SmartGetAttributes.
DRIVES = {
    # Fine.
    "WDC_WD20EZRZ_00Z5HB0_WD_WCC4M1234567": {
        "block": "sda",
        "interfaces": {
            DRIVE: drive_properties("WDC WD20EZRZ-00Z5HB0", "WD-WCC4M1234567",
                                    2000398934016, 5400, ""),
            ATA: ata_properties(False, 304.15, 21345, 0, 0),
        },
        "attributes": [
            ata_row(1, "raw-read-error-rate", 0x2F, 200, 200, 51, 0, DIMENSIONLESS),
            ata_row(5, "reallocated-sector-count", 0x33, 200, 200, 140, 0, SECTORS),
            ata_row(9, "power-on-hours", 0x32, 71, 71, 0, 21345 * HOUR_MS, MILLISECONDS),
            ata_row(194, "temperature-celsius-2", 0x22, 119, 103, 0, 304150, MILLIKELVIN),
            ata_row(197, "current-pending-sector", 0x32, 200, 200, 0, 0, SECTORS),
        ],
    },
    # Sectors waiting to be reallocated, nothing at its threshold yet.
    "ST2000DM008_2FR102_ZFL12345": {
        "block": "sdb",
        "interfaces": {
            DRIVE: drive_properties("ST2000DM008-2FR102", "ZFL12345", 2000398934016, 7200, ""),
            ATA: ata_properties(False, 309.15, 30712, 16, 0),
        },
        "attributes": [
            ata_row(5, "reallocated-sector-count", 0x33, 100, 100, 10, 0, SECTORS),
            ata_row(9, "power-on-hours", 0x32, 65, 65, 0, 30712 * HOUR_MS, MILLISECONDS),
            ata_row(197, "current-pending-sector", 0x12, 100, 100, 0, 8, SECTORS),
            ata_row(198, "offline-uncorrectable", 0x10, 100, 100, 0, 8, SECTORS),
        ],
    },
    # The drive says it is failing: reallocations past the threshold.
    "ST3000DM001_9YN166_W1F0ABCD": {
        "block": "sdc",
        "interfaces": {
            DRIVE: drive_properties("ST3000DM001-9YN166", "W1F0ABCD", 3000592982016, 7200, ""),
            ATA: ata_properties(True, 312.15, 40210, 4104, 1),
        },
        "attributes": [
            ata_row(5, "reallocated-sector-count", 0x33, 1, 1, 36, 4104, SECTORS),
            ata_row(9, "power-on-hours", 0x32, 55, 55, 0, 40210 * HOUR_MS, MILLISECONDS),
            # Invalid normalised values: -1.
            ata_row(240, "head-flying-hours", 0x00, -1, -1, -1, 39000 * HOUR_MS, MILLISECONDS),
        ],
    },
    # NVMe with its spare below the threshold.
    "Samsung_SSD_970_EVO_Plus_1TB_S4EWNX0R123456": {
        "block": "nvme0n1",
        "interfaces": {
            DRIVE: drive_properties("Samsung SSD 970 EVO Plus 1TB", "S4EWNX0R123456",
                                    1000204886016, 0, ""),
            NVME: {
                "State": "live",
                "ControllerID": dbus.UInt16(4),
                "SubsystemNQN": dbus.ByteArray(b"nqn.1994-11.com.samsung:nvme:970M.2\0"),
                "FGUID": "",
                "NVMeRevision": "1.3",
                "UnallocatedCapacity": dbus.UInt64(0),
                "SmartUpdated": dbus.UInt64(1766570000),
                "SmartCriticalWarning": dbus.Array(["spare"], signature="s"),
                "SmartPowerOnHours": dbus.UInt64(8123),
                "SmartTemperature": dbus.UInt16(312),
                "SmartSelftestStatus": "success",
                "SmartSelftestPercentRemaining": dbus.Int32(-1),
            },
        },
        "attributes": {
            "avail_spare": dbus.Byte(5),
            "spare_thresh": dbus.Byte(10),
            "percent_used": dbus.Byte(97),
            "total_data_read": dbus.UInt64(123456 * 512000),
            "total_data_written": dbus.UInt64(654321 * 512000),
            "ctrl_busy_time": dbus.UInt64(1234),
            "power_cycles": dbus.UInt64(1500),
            "unsafe_shutdowns": dbus.UInt64(77),
            "media_errors": dbus.UInt64(0),
            "num_err_log_entries": dbus.UInt64(3),
            "temp_sensors": dbus.Array([dbus.UInt16(312), dbus.UInt16(318), dbus.UInt16(0)],
                                       signature="q"),
            "wctemp": dbus.UInt16(358),
            "cctemp": dbus.UInt16(358),
            "warning_temp_time": dbus.UInt32(0),
            "critical_temp_time": dbus.UInt32(0),
        },
    },
}


def rule_drive(block, model, ata=None, attributes=(), nvme=None, nvme_attributes=None, **extra):
    properties = ata_properties(False, 305.15, 1000, 0, 0)
    # Read four minutes ago, and a little more.
    properties["SmartUpdated"] = dbus.UInt64(int(time.time()) - 250)
    properties.update(extra)
    interfaces = {DRIVE: drive_properties(model, "R" + block, 256060514304, 0, "")}
    if nvme is None:
        interfaces[ATA] = properties
    else:
        interfaces[NVME] = nvme
    return {"block": block, "interfaces": interfaces,
            "attributes": list(attributes) if nvme is None else nvme_attributes}


def nvme_controller(warnings, state="live"):
    return {
        "State": state, "ControllerID": dbus.UInt16(1), "SubsystemNQN": dbus.ByteArray(b"nqn\0"),
        "FGUID": "", "NVMeRevision": "1.4", "UnallocatedCapacity": dbus.UInt64(0),
        "SmartUpdated": dbus.UInt64(int(time.time()) - 250),
        "SmartCriticalWarning": dbus.Array(warnings, signature="s"),
        "SmartPowerOnHours": dbus.UInt64(100), "SmartTemperature": dbus.UInt16(310),
        "SmartSelftestStatus": "success", "SmartSelftestPercentRemaining": dbus.Int32(-1),
    }


NVME_FINE = {"avail_spare": dbus.Byte(100), "spare_thresh": dbus.Byte(10),
             "percent_used": dbus.Byte(1), "media_errors": dbus.UInt64(0)}

HOURS = ata_row(9, "power-on-hours", 0x32, 99, 99, 0, 1000 * HOUR_MS, MILLISECONDS)

# Each drive shows one rule of the verdict, or a fact that udisks2 gives and the rules read.
RULE_DRIVES = {
    "hot": rule_drive("sdd", "ST2000DM008-2FR102", attributes=[
        HOURS, ata_row(190, "airflow-temperature-celsius", 0x22, 44, 40, 45, 329150, MILLIKELVIN)]),
    "cooled": rule_drive("sde", "ST2000DM008-2FR102", attributes=[
        HOURS, ata_row(190, "airflow-temperature-celsius", 0x22, 79, 40, 45, 294150, MILLIKELVIN)]),
    "makers_c6": rule_drive("sdf", "OCZ-VERTEX", attributes=[
        HOURS, ata_row(198, "offline-uncorrectable", 0x32, 100, 100, 0, 5321, SECTORS)]),
    "packed_05": rule_drive("sdg", "PACKED 05 SSD", attributes=[
        HOURS, ata_row(5, "reallocated-sector-count", 0x33, 100, 100, 10, 0x30000, SECTORS)]),
    "unknown_unit": rule_drive("sdh", "UNIT ZERO HDD", attributes=[
        HOURS, ata_row(5, "reallocated-sector-count", 0x33, 200, 200, 140, 8, 0)]),
    "self_test_failed": rule_drive("sdi", "SELFTEST FAIL HDD", attributes=[HOURS],
                                   SmartSelftestStatus="error_read"),
    "self_test_aborted": rule_drive("sdj", "SELFTEST ABORTED HDD", attributes=[HOURS],
                                    SmartSelftestStatus="aborted"),
    "bad_sectors": rule_drive("sdk", "NO SECTOR ATTRIBUTES SSD", attributes=[HOURS],
                              SmartNumBadSectors=dbus.Int64(16)),
    "named_by_udisks": rule_drive("sdl", "NO HOURS SSD", attributes=[
        ata_row(250, "read-error-retry-rate", 0x32, 100, 100, 0, 0, DIMENSIONLESS)],
        SmartPowerOnSeconds=dbus.UInt64(7200 * 3600)),
    # Its attribute table has one row of an unexpected type: a string where a number is due.
    "odd_row": rule_drive("sdm", "ODD ROW HDD", attributes=[
        (dbus.Byte(5), "reallocated-sector-count", dbus.UInt16(0x33), dbus.Int32(1),
         dbus.Int32(1), dbus.Int32(36), dbus.Int64(4104), dbus.Int32(SECTORS, variant_level=1),
         dbus.Dictionary({}, signature="sv")),
        (dbus.Byte(9), "power-on-hours", dbus.UInt16(0x32), dbus.Int32(99), dbus.Int32(99),
         dbus.Int32(0), dbus.Int64(1000 * HOUR_MS), dbus.String("hours", variant_level=1),
         dbus.Dictionary({}, signature="sv"))],
        SmartFailing=dbus.Boolean(True)),
    # A pre-failure attribute whose value 0 is none: neither failing nor well.
    "no_valid_value": rule_drive("sdn", "SPIN ZERO HDD", attributes=[
        HOURS, ata_row(10, "spin-retry-count", 0x13, 0, 0, 10, 0, DIMENSIONLESS)]),
    "pmr_read_only": rule_drive("nvme1n1", "PMR NVME", nvme=nvme_controller(["pmr_readonly"]),
                                nvme_attributes=NVME_FINE),
    "dead": rule_drive("nvme2n1", "DEAD NVME", nvme=nvme_controller([], state="dead"),
                       nvme_attributes=NVME_FINE),
}


def block_properties(device, drive):
    return {
        "Device": dbus.ByteArray(device.encode() + b"\0"),
        "PreferredDevice": dbus.ByteArray(device.encode() + b"\0"),
        "Symlinks": dbus.Array([], signature="ay"),
        "Drive": dbus.ObjectPath(drive),
        "Size": dbus.UInt64(0),
        "ReadOnly": dbus.Boolean(False),
        "HintPartitionable": dbus.Boolean(True),
    }


def managed_objects(drives):
    objects = {ROOT + "/Manager": {"org.freedesktop.UDisks2.Manager": {"Version": "2.10.1"}}}
    for name, drive in drives.items():
        path = ROOT + "/drives/" + name
        objects[path] = drive["interfaces"]
        block = drive["block"]
        objects[ROOT + "/block_devices/" + block] = {BLOCK: block_properties("/dev/" + block, path)}
        # A partition names its disk's drive too.
        part = block + ("p1" if block.startswith("nvme") else "1")
        objects[ROOT + "/block_devices/" + part] = {
            BLOCK: block_properties("/dev/" + part, path),
            PARTITION: {"Number": dbus.UInt32(1), "Table": dbus.ObjectPath(
                ROOT + "/block_devices/" + block)},
        }
    # A loop device belongs to no drive.
    objects[ROOT + "/block_devices/loop0"] = {BLOCK: block_properties("/dev/loop0", "/")}
    return objects


class Root(dbus.service.Object):
    def __init__(self, bus, path, drives):
        super().__init__(bus, path)
        self.drives = drives

    @dbus.service.method("org.freedesktop.DBus.ObjectManager", in_signature="",
                         out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        return managed_objects(self.drives)


class AtaDrive(dbus.service.Object):
    def __init__(self, bus, path, attributes):
        super().__init__(bus, path)
        self.attributes = attributes

    @dbus.service.method(ATA, in_signature="a{sv}", out_signature="a(ysqiiixia{sv})")
    def SmartGetAttributes(self, options):
        return self.attributes


class OddAtaDrive(AtaDrive):
    """A table whose pretty unit is a variant, as no documented daemon sends it."""

    @dbus.service.method(ATA, in_signature="a{sv}", out_signature="a(ysqiiixva{sv})")
    def SmartGetAttributes(self, options):
        return self.attributes


class NvmeDrive(dbus.service.Object):
    def __init__(self, bus, path, attributes):
        super().__init__(bus, path)
        self.attributes = attributes

    @dbus.service.method(NVME, in_signature="a{sv}", out_signature="a{sv}")
    def SmartGetAttributes(self, options):
        return self.attributes


class Valueless(dbus.service.Object):
    """Replies without a value, as a daemon of another mind may: none of the objects'."""

    @dbus.service.method("org.freedesktop.DBus.ObjectManager", in_signature="",
                         out_signature="")
    def GetManagedObjects(self):
        return None


class ValuelessAta(dbus.service.Object):
    @dbus.service.method(ATA, in_signature="a{sv}", out_signature="")
    def SmartGetAttributes(self, options):
        return None


class ValuelessNvme(dbus.service.Object):
    @dbus.service.method(NVME, in_signature="a{sv}", out_signature="")
    def SmartGetAttributes(self, options):
        return None

U64_MAX = 2**64 - 1

# Figures past their type's range, in udisks2's own types, and numbers of a type its interface
# does not have.
HOSTILE_DRIVES = {
    "nvme_all_ones": rule_drive("nvme3n1", "ALL ONES NVME", nvme=nvme_controller([]),
                                nvme_attributes={
                                    "avail_spare": dbus.Byte(100), "spare_thresh": dbus.Byte(10),
                                    "percent_used": dbus.Byte(1),
                                    "media_errors": dbus.UInt64(U64_MAX),
                                    "unsafe_shutdowns": dbus.UInt64(U64_MAX),
                                    "total_data_written": dbus.UInt64(U64_MAX)}),
    "nan": rule_drive("sdn", "NAN TEMPERATURE HDD", attributes=[HOURS],
                      SmartTemperature=dbus.Double(float("nan"))),
    "inf": rule_drive("sdo", "INF TEMPERATURE HDD", attributes=[HOURS],
                      SmartTemperature=dbus.Double(float("inf"))),
    "huge": rule_drive("sdp", "HUGE TEMPERATURE HDD", attributes=[HOURS],
                       SmartTemperature=dbus.Double(1e300)),
    "far_update": rule_drive("sdq", "FAR UPDATE HDD", attributes=[HOURS],
                             SmartUpdated=dbus.UInt64(2**63)),
    # A double where the interface gives an integer: the pretty value of its first row, and
    # the bad sector count.
    "double_raw": rule_drive("sdr", "DOUBLE RAW HDD", attributes=[
        (dbus.Byte(5), "reallocated-sector-count", dbus.UInt16(0x33), dbus.Int32(100),
         dbus.Int32(100), dbus.Int32(36), dbus.Double(1e300, variant_level=1),
         dbus.Int32(SECTORS, variant_level=1), dbus.Dictionary({}, signature="sv")),
        (dbus.Byte(9), "power-on-hours", dbus.UInt16(0x32), dbus.Int32(99), dbus.Int32(99),
         dbus.Int32(0), dbus.Int64(1000 * HOUR_MS, variant_level=1),
         dbus.Int32(MILLISECONDS, variant_level=1), dbus.Dictionary({}, signature="sv"))],
        SmartNumBadSectors=dbus.Double(1e300)),
    # A temperature below freezing: its raw figure is shown below zero, and counts nothing.
    "freezing": rule_drive("sds", "FREEZING HDD", attributes=[
        HOURS, ata_row(194, "temperature-celsius-2", 0x22, 100, 100, 0, 268150, MILLIKELVIN)]),
}


class AnyNumberAtaDrive(AtaDrive):
    """A table whose pretty value and its unit are variants of any number type."""

    @dbus.service.method(ATA, in_signature="a{sv}", out_signature="a(ysqiiivva{sv})")
    def SmartGetAttributes(self, options):
        return self.attributes


def main():
    address, scenario = sys.argv[1], sys.argv[2]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    if scenario == "silent":
        # Owns the name, so that calls reach us, and never reads them.
        bus.request_name(NAME)
        print("ready", flush=True)
        while True:
            time.sleep(3600)
    if scenario == "valueless":
        keep = [Valueless(bus, ROOT)]
        bus.request_name(NAME)
        print("ready", flush=True)
        GLib.MainLoop().run()
        return
    drives = {"rules": RULE_DRIVES, "hostile": HOSTILE_DRIVES}.get(scenario, DRIVES)
    keep = [Root(bus, ROOT, drives)]
    for name, drive in drives.items():
        path = ROOT + "/drives/" + name
        if scenario == "valueless-smart":
            kind = ValuelessAta if ATA in drive["interfaces"] else ValuelessNvme
            keep.append(kind(bus, path))
            continue
        kind = AtaDrive if ATA in drive["interfaces"] else NvmeDrive
        if name == "odd_row":
            kind = OddAtaDrive
        if name == "double_raw":
            kind = AnyNumberAtaDrive
        keep.append(kind(bus, path, drive["attributes"]))
    bus.request_name(NAME)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
