// The members of the core's document, named once: the constants the core writes and reads them
// by, and one table of each member with the object it stands in, its unit and its meaning,
// which the doctor reads and the README's member tables are held to.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace talvix::members {

// The objects of the document that hold members.
enum class Holder {
    Document,   // the top object
    Computer,   // `computer`
    Volume,     // an element of `volumes`, `allVolumes`
    Disk,       // an element of `disks`, `allDisks`
    Health,     // an element of `health`
    Nvme,       // an element of `nvme`
    Changes,    // a disk's `changes`
    Span,       // `last30Days`, `sinceFirst` of `changes`
    History,    // the top `history`
    Incomplete, // an element of `incomplete`
    Notice,     // a disk's `notice`
    None,       // a member that holds no members of its own
};

enum class Unit {
    Text,
    Number, // a plain number: an index, a version's part
    Bytes,
    Percent,
    Celsius,
    Hours,
    Days,
    Minutes,
    Count,
    Flag,       // true or false
    Verdict,    // good, caution, bad, unknown
    Time,       // UTC, as "2026-11-02T10:00:00Z"
    Raw,        // as the device or the system gave it
    Figure,     // in the unit of its attribute (a health entry's value)
    DataUnits,  // NVMe data units of 512,000 bytes
    Normalised, // an ATA attribute's normalised value, 1 to 253
    Bits,       // a byte of flags
    Object,
    List,
};

struct Member {
    Holder holder;
    const char* name;
    Unit unit;
    const char* meaning;
    Holder holds = Holder::None; // what an object or a list's elements hold
};

// Every member of the document, grouped by holder.
std::span<const Member> documentMembers();

// The member of that holder, or null.
const Member* findMember(Holder holder, std::string_view name);

// How the README's member tables write the unit ("bytes", "°C", "true/false").
const char* unitWord(Unit unit);

// How the README's member tables name the holder in their header ("member of a disk").
const char* holderTitle(Holder holder);

// The names, one constant each.
#define TALVIX_MEMBER(n) inline constexpr char n[] = #n;
// The top object
TALVIX_MEMBER(program)
TALVIX_MEMBER(version)
TALVIX_MEMBER(computer)
TALVIX_MEMBER(volumes)
TALVIX_MEMBER(disks)
TALVIX_MEMBER(health)
TALVIX_MEMBER(nvme)
TALVIX_MEMBER(allVolumes)
TALVIX_MEMBER(allDisks)
TALVIX_MEMBER(history)
TALVIX_MEMBER(incomplete)
// The computer
TALVIX_MEMBER(name)
TALVIX_MEMBER(os)
TALVIX_MEMBER(osMajor)
TALVIX_MEMBER(osMinor)
TALVIX_MEMBER(osBuild)
TALVIX_MEMBER(osName)
TALVIX_MEMBER(osVersion)
TALVIX_MEMBER(kernel)
TALVIX_MEMBER(architecture)
TALVIX_MEMBER(reason)
// A volume
TALVIX_MEMBER(root)
TALVIX_MEMBER(letter)
TALVIX_MEMBER(type)
TALVIX_MEMBER(label)
TALVIX_MEMBER(filesystem)
TALVIX_MEMBER(serial)
TALVIX_MEMBER(total)
TALVIX_MEMBER(free)
TALVIX_MEMBER(available)
TALVIX_MEMBER(used)
TALVIX_MEMBER(reserved)
TALVIX_MEMBER(usedPercent)
TALVIX_MEMBER(usedShare)
TALVIX_MEMBER(title)
TALVIX_MEMBER(mountPoint)
TALVIX_MEMBER(otherMountPoints)
TALVIX_MEMBER(kind)
TALVIX_MEMBER(device)
TALVIX_MEMBER(keptByFileSystem)
// A disk
TALVIX_MEMBER(index)
TALVIX_MEMBER(model)
TALVIX_MEMBER(vendor)
TALVIX_MEMBER(firmware)
TALVIX_MEMBER(backingFile)
TALVIX_MEMBER(bus)
TALVIX_MEMBER(size)
TALVIX_MEMBER(rotational)
TALVIX_MEMBER(removable)
TALVIX_MEMBER(failurePredicted)
TALVIX_MEMBER(status)
TALVIX_MEMBER(healthRead)
TALVIX_MEMBER(wwn)
TALVIX_MEMBER(verdict)
TALVIX_MEMBER(reasons)
TALVIX_MEMBER(summary)
TALVIX_MEMBER(explained)
TALVIX_MEMBER(temperature)
TALVIX_MEMBER(asleep)
TALVIX_MEMBER(healthHelp)
TALVIX_MEMBER(changes)
TALVIX_MEMBER(notice)
// A health entry
TALVIX_MEMBER(disk)
TALVIX_MEMBER(id)
TALVIX_MEMBER(key)
TALVIX_MEMBER(number)
TALVIX_MEMBER(current)
TALVIX_MEMBER(worst)
TALVIX_MEMBER(threshold)
TALVIX_MEMBER(raw)
TALVIX_MEMBER(value)
TALVIX_MEMBER(text)
TALVIX_MEMBER(monitor)
TALVIX_MEMBER(celsius)
TALVIX_MEMBER(min)
TALVIX_MEMBER(max)
TALVIX_MEMBER(lowCritical)
TALVIX_MEMBER(critical)
TALVIX_MEMBER(lowest)
TALVIX_MEMBER(highest)
TALVIX_MEMBER(alarm)
TALVIX_MEMBER(controller)
// An NVMe log
TALVIX_MEMBER(criticalWarning)
TALVIX_MEMBER(spareBelowThreshold)
TALVIX_MEMBER(temperatureOutOfRange)
TALVIX_MEMBER(reliabilityDegraded)
TALVIX_MEMBER(readOnly)
TALVIX_MEMBER(volatileBackupFailed)
TALVIX_MEMBER(persistentMemoryReadOnly)
TALVIX_MEMBER(availableSpare)
TALVIX_MEMBER(availableSpareThreshold)
TALVIX_MEMBER(percentageUsed)
TALVIX_MEMBER(dataUnitsRead)
TALVIX_MEMBER(dataUnitsWritten)
TALVIX_MEMBER(hostReadCommands)
TALVIX_MEMBER(hostWriteCommands)
TALVIX_MEMBER(controllerBusyMinutes)
TALVIX_MEMBER(powerCycles)
TALVIX_MEMBER(powerOnHours)
TALVIX_MEMBER(unsafeShutdowns)
TALVIX_MEMBER(mediaErrors)
TALVIX_MEMBER(errorLogEntries)
TALVIX_MEMBER(warningTemperatureMinutes)
TALVIX_MEMBER(criticalTemperatureMinutes)
// A disk's changes and their spans
TALVIX_MEMBER(first)
TALVIX_MEMBER(samples)
TALVIX_MEMBER(days)
TALVIX_MEMBER(last30Days)
TALVIX_MEMBER(sinceFirst)
TALVIX_MEMBER(lifeLeft)
TALVIX_MEMBER(lifeLeftDays)
TALVIX_MEMBER(csv)
TALVIX_MEMBER(svg)
TALVIX_MEMBER(texts)
TALVIX_MEMBER(reallocatedSectors)
TALVIX_MEMBER(pendingSectors)
TALVIX_MEMBER(uncorrectableSectors)
TALVIX_MEMBER(writtenPerDay)
TALVIX_MEMBER(temperatureMax)
// The history, an incomplete part, a notice
TALVIX_MEMBER(file)
TALVIX_MEMBER(note)
TALVIX_MEMBER(empty)
TALVIX_MEMBER(part)
TALVIX_MEMBER(time)
TALVIX_MEMBER(shown)
#undef TALVIX_MEMBER

// An NVMe log's temperature sensors, from 1 to 8: "temperatureSensor3".
inline constexpr int TEMPERATURE_SENSORS = 8;
std::string temperatureSensor(int number);

} // namespace talvix::members
