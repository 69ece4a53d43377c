/*
 * Describes the members of the program's document in one static table and answers questions about
 * it. Each row ties a member to the holder it sits in, the unit of its figure and a description in
 * words. Rows for nested objects and lists can also name the holder of what they contain, so a
 * reader can go down from the document level by level. One function hands out the whole table,
 * another finds a single row, and two more turn the unit and holder enumerators into words.
 * Nothing here changes the table, and no call has to come before another.
 */
#include "support/DocumentMembers.h"

#include <iterator>

namespace talvix::members {

namespace {

using H = Holder;
using U = Unit;

// The key of a row is holder and name together, since names repeat: `reason` stands under the
// computer, a volume, a disk and an incomplete part. The optional fifth value links to the rows of
// the nested holder: `changes` of a disk leads to H::Changes, its `last30Days` to H::Span, and
// `writtenPerDay` there is in bytes. Objects and lists without that value, such as `explained` or
// `reasons`, have no rows for their contents. Two members may share a holder, as `disks` and
// `allDisks` do. Whether a member is for Windows or Linux is told in the description alone; no
// lookup tests it.
const Member MEMBERS[] = {
    {H::Document, program, U::Text, "the program that wrote the document: kyr"},
    {H::Document, version, U::Text, "the program's version"},
    {H::Document, computer, U::Object, "the computer", H::Computer},
    {H::Document, volumes, U::List, "the volumes that hold data, one per file system", H::Volume},
    {H::Document, disks, U::List, "the disks, without the system's own devices", H::Disk},
    {H::Document, health, U::List, "every disk's health attributes and sensors", H::Health},
    {H::Document, nvme, U::List, "the whole health log of each NVMe disk", H::Nvme},
    {H::Document, allVolumes, U::List, "every volume, with those `volumes` leaves out", H::Volume},
    {H::Document, allDisks, U::List, "every disk, with those `disks` leaves out", H::Disk},
    {H::Document, history, U::Object, "the disk history's store", H::History},
    {H::Document, incomplete, U::List, "each part the run could not read whole", H::Incomplete},

    {H::Computer, name, U::Text, "the computer's name"},
    {H::Computer, os, U::Text, "the operating system in words"},
    {H::Computer, osMajor, U::Number, "Windows' major version"},
    {H::Computer, osMinor, U::Number, "Windows' minor version"},
    {H::Computer, osBuild, U::Number, "Windows' build"},
    {H::Computer, osName, U::Text, "the Linux distribution's name"},
    {H::Computer, osVersion, U::Text, "the Linux distribution's version"},
    {H::Computer, kernel, U::Text, "the Linux kernel's release"},
    {H::Computer, architecture, U::Text, "the machine's architecture"},
    {H::Computer, reason, U::Text, "why it was not read, where it was not"},

    {H::Volume, root, U::Text, "the volume's root (Windows)"},
    {H::Volume, letter, U::Text, "its drive letter (Windows)"},
    {H::Volume, type, U::Text, "its drive type: fixed, removable, network, ... (Windows)"},
    {H::Volume, name, U::Text, "its mount point without the leading slash, root for / (Linux)"},
    {H::Volume, title, U::Text, "the name that tells it apart from the others (Linux)"},
    {H::Volume, mountPoint, U::Text, "where the whole file system is mounted (Linux)"},
    {H::Volume, otherMountPoints, U::List, "where else it is mounted (Linux)"},
    {H::Volume, kind, U::Text, "container or image, in `allVolumes` alone (Linux)"},
    {H::Volume, device, U::Text, "its device (Linux)"},
    {H::Volume, label, U::Text, "its label"},
    {H::Volume, filesystem, U::Text, "its file system"},
    {H::Volume, serial, U::Text, "its serial number (Windows)"},
    {H::Volume, total, U::Bytes, "its size"},
    {H::Volume, free, U::Bytes, "what is free"},
    {H::Volume, available, U::Bytes, "what is free for the user"},
    {H::Volume, used, U::Bytes, "what is used"},
    {H::Volume, reserved, U::Bytes, "free but not available to the user"},
    {H::Volume, usedPercent, U::Percent, "used of the size"},
    {H::Volume, usedShare, U::Percent, "used of used and available, rounded up, as df counts"},
    {H::Volume, keptByFileSystem, U::Bytes, "the device's bytes beyond the file system (Linux)"},
    {H::Volume, reason, U::Text, "why it was not read, where it was not"},

    {H::Disk, index, U::Number, "the disk's number (Windows)"},
    {H::Disk, name, U::Text, "its name in /sys/block (Linux)"},
    {H::Disk, device, U::Text, "its device (Linux)"},
    {H::Disk, model, U::Text, "its model"},
    {H::Disk, vendor, U::Text, "its vendor (Linux)"},
    {H::Disk, serial, U::Text, "its serial number"},
    {H::Disk, firmware, U::Text, "its firmware's version"},
    {H::Disk, backingFile, U::Text, "a loop device's file (Linux)"},
    {H::Disk, bus, U::Text, "its bus, in one word"},
    {H::Disk, size, U::Bytes, "its capacity"},
    {H::Disk, rotational, U::Flag, "whether it spins, where the bus is not virtual (Linux)"},
    {H::Disk, removable, U::Flag, "whether its medium is removable"},
    {H::Disk, kind, U::Text, "loop, zram or ram, in `allDisks` alone (Linux)"},
    {H::Disk, failurePredicted, U::Flag, "the drive's own failure prediction"},
    {H::Disk, status, U::Text, "ok or failure predicted"},
    {H::Disk, healthRead, U::Text, "when udisks2 read its health data (Linux)"},
    {H::Disk, wwn, U::Text, "its World Wide Name, which the history knows it by where given"},
    {H::Disk, verdict, U::Verdict, "its health verdict"},
    {H::Disk, reasons, U::List, "the reasons behind the verdict"},
    {H::Disk, reason, U::Text, "the reasons joined by \"; \""},
    {H::Disk, summary, U::Text, "the verdict in words, with its leading reason"},
    {H::Disk, explained, U::Object, "each reason with what it means and what to do, from \"1\""},
    {H::Disk, temperature, U::Celsius, "its current temperature"},
    {H::Disk, asleep, U::Flag, "true where it is in standby and was not asked"},
    {H::Disk, healthHelp, U::Text, "without health data: what would give it, where anything would"},
    {H::Disk, changes, U::Object, "what changed over its history", H::Changes},
    {H::Disk, history, U::Text, "its history in words, or why it has none"},
    {H::Disk, notice, U::Object, "the watch's last notice of it", H::Notice},

    {H::Health, disk, U::Text, "the disk, by its name (Linux) or index (Windows)"},
    {H::Health, id, U::Text, "an ATA attribute's number, or a sensor's id: temp1, state"},
    {H::Health, key, U::Text, "an NVMe log field's member in `nvme`"},
    {H::Health, number, U::Text, "the number in the names: C5, 01 to 0F, temp1"},
    {H::Health, name, U::Text, "the attribute's name"},
    {H::Health, current, U::Normalised, "an ATA attribute's current value"},
    {H::Health, worst, U::Normalised, "an ATA attribute's worst value"},
    {H::Health, threshold, U::Normalised, "an ATA attribute's threshold"},
    {H::Health, raw, U::Raw, "the raw value; a sensor's millidegrees"},
    {H::Health, value, U::Figure, "the figure in its unit, decoded from the raw value"},
    {H::Health, text, U::Text, "the critical warning's meaning"},
    {H::Health, monitor, U::Text, "a sensor's hardware monitor: drivetemp, nvme (Linux)"},
    {H::Health, celsius, U::Celsius, "a sensor's temperature (Linux)"},
    {H::Health, min, U::Celsius, "a sensor's lowest limit (Linux)"},
    {H::Health, max, U::Celsius, "a sensor's warning limit (Linux)"},
    {H::Health, lowCritical, U::Celsius, "a sensor's critical low limit (Linux)"},
    {H::Health, critical, U::Celsius, "a sensor's critical limit (Linux)"},
    {H::Health, lowest, U::Celsius, "the lowest a sensor saw (Linux)"},
    {H::Health, highest, U::Celsius, "the highest a sensor saw (Linux)"},
    {H::Health, alarm, U::Flag, "a sensor's alarm (Linux)"},
    {H::Health, controller, U::Text, "an NVMe controller's name, beside its state (Linux)"},

    {H::Nvme, disk, U::Text, "the disk, by its name (Linux) or index (Windows)"},
    {H::Nvme, criticalWarning, U::Bits, "the warning bits, 0 when all is well"},
    {H::Nvme, spareBelowThreshold, U::Flag, "bit 0: available spare below threshold"},
    {H::Nvme, temperatureOutOfRange, U::Flag, "bit 1: temperature out of range"},
    {H::Nvme, reliabilityDegraded, U::Flag, "bit 2: reliability degraded"},
    {H::Nvme, readOnly, U::Flag, "bit 3: media read-only"},
    {H::Nvme, volatileBackupFailed, U::Flag, "bit 4: volatile memory backup failed"},
    {H::Nvme, persistentMemoryReadOnly, U::Flag, "bit 5: persistent memory region read-only"},
    {H::Nvme, temperature, U::Celsius, "the controller's composite temperature"},
    {H::Nvme, availableSpare, U::Percent, "spare blocks left"},
    {H::Nvme, availableSpareThreshold, U::Percent, "below this spare the drive warns"},
    {H::Nvme, percentageUsed, U::Percent, "the share of its rated endurance used"},
    {H::Nvme, dataUnitsRead, U::DataUnits, "data the host read"},
    {H::Nvme, dataUnitsWritten, U::DataUnits, "data the host wrote"},
    {H::Nvme, hostReadCommands, U::Count, "read commands (Windows)"},
    {H::Nvme, hostWriteCommands, U::Count, "write commands (Windows)"},
    {H::Nvme, controllerBusyMinutes, U::Minutes, "time the controller was busy"},
    {H::Nvme, powerCycles, U::Count, "times the drive was powered on"},
    {H::Nvme, powerOnHours, U::Hours, "time spent powered on"},
    {H::Nvme, unsafeShutdowns, U::Count, "power lost without an orderly shutdown"},
    {H::Nvme, mediaErrors, U::Count, "unrecovered data errors"},
    {H::Nvme, errorLogEntries, U::Count, "entries in the drive's error log"},
    {H::Nvme, warningTemperatureMinutes, U::Minutes, "time above the warning temperature"},
    {H::Nvme, criticalTemperatureMinutes, U::Minutes, "time above the critical temperature"},
    {H::Nvme, "temperatureSensor1", U::Celsius, "temperature sensor 1"},
    {H::Nvme, "temperatureSensor2", U::Celsius, "temperature sensor 2"},
    {H::Nvme, "temperatureSensor3", U::Celsius, "temperature sensor 3"},
    {H::Nvme, "temperatureSensor4", U::Celsius, "temperature sensor 4"},
    {H::Nvme, "temperatureSensor5", U::Celsius, "temperature sensor 5"},
    {H::Nvme, "temperatureSensor6", U::Celsius, "temperature sensor 6"},
    {H::Nvme, "temperatureSensor7", U::Celsius, "temperature sensor 7"},
    {H::Nvme, "temperatureSensor8", U::Celsius, "temperature sensor 8"},

    {H::Changes, first, U::Time, "the first sample's time"},
    {H::Changes, samples, U::Count, "the samples kept, this run's included"},
    {H::Changes, days, U::Days, "the days since the first sample, to one decimal"},
    {H::Changes, last30Days, U::Object, "the figures over the last 30 days", H::Span},
    {H::Changes, sinceFirst, U::Object, "the figures over the whole history", H::Span},
    {H::Changes, lifeLeft, U::Text, "when percentage used reaches 100 at this rate, in words"},
    {H::Changes, lifeLeftDays, U::Days, "the same in days"},
    {H::Changes, csv, U::List, "the lines of the history's CSV file"},
    {H::Changes, svg, U::List, "the lines of its chart"},
    {H::Changes, texts, U::List, "every change in words, the most important first"},
    {H::Changes, summary, U::Text, "the change that matters most"},

    {H::Span, days, U::Days, "the days the span covers"},
    {H::Span, reallocatedSectors, U::Count, "the growth of 05's low 16 bits"},
    {H::Span, pendingSectors, U::Count, "the growth of C5"},
    {H::Span, uncorrectableSectors, U::Count, "the growth of C6"},
    {H::Span, mediaErrors, U::Count, "the growth of the NVMe media errors"},
    {H::Span, unsafeShutdowns, U::Count, "the growth of the NVMe unsafe shutdowns"},
    {H::Span, percentageUsed, U::Percent, "the growth of the NVMe percentage used"},
    {H::Span, writtenPerDay, U::Bytes, "data written a day"},
    {H::Span, temperatureMax, U::Celsius, "the highest temperature"},

    {H::History, file, U::Text, "the store's file"},
    {H::History, note, U::Text, "what happened to the store in this run"},
    {H::History, empty, U::Text, "why no disk of `disks` has a history"},

    {H::Incomplete, part, U::Text, "computer, volume, disk, history, file or udisks2"},
    {H::Incomplete, name, U::Text, "the mount point or root, the disk, the file"},
    {H::Incomplete, reason, U::Text, "why it was not read whole"},

    {H::Notice, time, U::Time, "when it was raised"},
    {H::Notice, text, U::Text, "its title and body"},
    {H::Notice, shown, U::Flag, "whether the desktop showed it"},
};

} // namespace

// Gives a view of the table itself, not a copy, in the order the rows are written above. The array
// has static storage, so the span and pointers into it stay valid until the program ends.
std::span<const Member> documentMembers() {
    return MEMBERS;
}

// Compares the name exactly, case included, and only within the given holder: `temperature` is
// found under H::Disk and, as a different row, under H::Nvme, but gives nullptr under H::Volume.
// No row has H::None as its holder, so that value finds nothing. The caller doesn't own the
// result, which points into the static table.
const Member* findMember(Holder holder, std::string_view member) {
    // The loop variable must stay a reference: its address is returned, and the address of a copy
    // would dangle. The scan stops at the first match, so a second row with the same holder and
    // name would still be listed by documentMembers but never be found here.
    for (const Member& m : MEMBERS)
        if (m.holder == holder && member == m.name) return &m;
    // A name without a row is an ordinary outcome, so callers have to test for null before they
    // use the result.
    return nullptr;
}

// The words are string literals, so the pointer stays valid and must not be freed.
const char* unitWord(Unit unit) {
    // There is no default case, so a compiler that checks switches over enums can warn when a new
    // unit has no word yet.
    switch (unit) {
    case U::Text:
        return "text";
    // Used for figures that identify something, such as a Windows build or a disk's index; amounts
    // that add up use Count instead.
    case U::Number:
        return "number";
    case U::Bytes:
        return "bytes";
    case U::Percent:
        return "%";
    // The degree sign is not ASCII: in UTF-8 it takes two bytes, so the word's length in bytes is
    // greater than its number of characters.
    case U::Celsius:
        return "°C";
    case U::Hours:
        return "hours";
    case U::Days:
        return "days";
    case U::Minutes:
        return "minutes";
    case U::Count:
        return "count";
    case U::Flag:
        return "true/false";
    case U::Verdict:
        return "verdict";
    case U::Time:
        return "UTC time";
    // A raw value is not scaled: for a sensor it is in millidegrees, so 45000 there stands for 45
    // °C.
    case U::Raw:
        return "raw";
    // Health entries measure different things, so the unit of `value` changes from entry to entry
    // and no single word would fit the whole member.
    case U::Figure:
        return "its unit";
    // The word is the size of one unit, not a plain unit name: NVMe counts in thousands of
    // 512-byte blocks, so a count of 3 means 1,536,000 bytes.
    case U::DataUnits:
        return "512,000 bytes";
    // ATA's current, worst and threshold values are on a scale the drive's maker chooses, so they
    // can be compared with one another but carry no physical unit.
    case U::Normalised:
        return "normalised";
    // The figure is a set of flags rather than an amount: a `criticalWarning` of 5 is 1 + 4, so
    // bits 0 and 2 are set, which are `spareBelowThreshold` and `reliabilityDegraded`.
    case U::Bits:
        return "bits";
    // Object and List name the shape of the value, not a measure.
    case U::Object:
        return "object";
    case U::List:
        return "list";
    }
    // Reached only by a value outside the enumerators above, for instance one cast from an
    // integer. The result is then empty but never null, so it can be printed or appended without a
    // test.
    return "";
}

// The titles carry their own article and start in lower case, so they fit inside a sentence; a
// heading would need its first letter raised.
const char* holderTitle(Holder holder) {
    switch (holder) {
    case H::Document:
        return "the document";
    case H::Computer:
        return "the computer";
    case H::Volume:
        return "a volume";
    case H::Disk:
        return "a disk";
    case H::Health:
        return "a health entry";
    case H::Nvme:
        return "an NVMe log";
    case H::Changes:
        return "a disk's changes";
    case H::Span:
        return "a span of changes";
    case H::History:
        return "the history";
    case H::Incomplete:
        return "an incomplete part";
    case H::Notice:
        return "a notice";
    // None has a case of its own so that the switch names it openly while it still ends in the
    // empty title below.
    case H::None:
        break;
    }
    // Callers can tell by the empty string that there is no holder to name; the pointer itself is
    // never null.
    return "";
}

// Builds the name under which a numbered sensor has its row in H::Nvme: 3 gives
// "temperatureSensor3", which findMember then finds. The table spells those names out as literals,
// so a change to the prefix has to be made in both places.
std::string temperatureSensor(int number) {
    // The number is not checked. The table has rows for 1 to 8, so 0 or 9 still gives a name, but
    // findMember returns nullptr for it. The string is returned by value, so a string_view kept
    // beyond the temporary's life would dangle.
    return "temperatureSensor" + std::to_string(number);
}

} // namespace talvix::members
