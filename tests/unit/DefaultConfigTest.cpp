// The configurations we shipped before units, labels and templates (tests/fixtures/compat), on
// recorded documents of our core programs. Windows: one captured from kyr.exe --print under Wine,
// one written for a machine with two disks and health data, one of a machine whose NVMe disk gave
// its health log and whose ATA disk its SMART thresholds. Linux: one captured from kyr --print on a
// virtual machine, one written for a desktop with an NVMe and a SATA disk and their temperature
// sensors.
#include "HistoryDisks.h"
#include "ReadmeExamples.h"
#include "RecordedDisk.h"
#include "RecordedDocument.h"
#include "TreeFixture.h"
#include "decode/DeviceDisk.h"
#include "document/Document.h"
#include "history/HistoryStore.h"
#include "verdict/Attributes.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace talvix;
using namespace talvix::tree;
using talvix::test::runnerDouble;
using talvix::test::TreeTest;

namespace {

using Names = std::vector<std::string>;

// The tree's stand-in for "/" in a name ("∕", U+2215), so that a mount point stays one name.
const std::string SLASH = "\xe2\x88\x95";

using talvix::test::readSource;

} // namespace

// Fixes the figures that talvix-old.json gives without units: volumes in GiB, disks in decimal GB,
// running time in days. The bare numbers are the whole value, so a changed divisor or rounding
// shows at once.
TEST_F(TreeTest, OldDefaultConfigurationOnAMachineWithTwoDisks) {
    auto t = build(readSource("tests/fixtures/compat/talvix-old.json"),
                   readSource("tests/fixtures/kyr-two-disks.json"));
    // Four lists are filled from the one call the runner records. A second call would mean that a
    // list started the program again for itself. The limit checked next is the one handed to that
    // call.
    EXPECT_EQ(runnerDouble().calls.size(), 1u) << "every list shares one run";
    EXPECT_EQ(runnerDouble().calls[0].timelimit, 5000);
    EXPECT_EQ(listing(*t, "\\Local"),
              (Names{"Computer", "Volumes", "Disks", "Health", "~UPDATE~"}));
    // A volume is named by its letter and label. The third has no label and is just "E", without a
    // trailing space. "~UPDATE~" is an entry of the folder too, so the expected lists must hold
    // it.
    EXPECT_EQ(listing(*t, "\\Local\\Volumes"), (Names{"C System", "D Data", "E", "~UPDATE~"}));
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\C System"), "120") << "free GiB";
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\D Data"), "1500");
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\E"), "") << "an empty drive shows no value";
    EXPECT_EQ(listing(*t, "\\Local\\Disks"),
              (Names{"0 Samsung SSD 970 EVO 500GB", "1 WDC WD20EZRZ-00Z5HB0", "~UPDATE~"}));
    // A GB here is 10^9 bytes. Divided by 1.073741824, 500.11 GB is about 465.8 GiB, the figure
    // dist/talvix.json shows for a disk of this name.
    EXPECT_EQ(value(*t, "\\Local\\Disks\\0 Samsung SSD 970 EVO 500GB"), "500.11") << "GB";
    EXPECT_EQ(listing(*t, "\\Local\\Health"),
              (Names{"0 194 Temperature", "1 5 Reallocated Sectors Count", "1 9 Power-On Hours",
                     "1 194 Temperature", "~UPDATE~"}));
    EXPECT_EQ(value(*t, "\\Local\\Health\\0 194 Temperature"), "38");
    EXPECT_EQ(value(*t, "\\Local\\Health\\1 194 Temperature"), "32") << "the raw value's low byte";
    EXPECT_EQ(value(*t, "\\Local\\Health\\1 9 Power-On Hours"), "1168") << "in days";
    EXPECT_EQ(value(*t, "\\Local\\Computer\\This computer"), "Windows 10.0.19045");

    // Resolving the item, unlike reading its value, also brings its action: canUpdate says there
    // is one, and execParams holds the action's parameters in their order.
    const Resolved action = resolve(*t, "\\Local\\Computer\\This computer");
    EXPECT_TRUE(action.canUpdate) << "the item with an action";
    EXPECT_EQ(action.execParams, (StringList{"volumes", "disks and health"}));
}

TEST_F(TreeTest, OldDefaultConfigurationUnderWine) {
    auto t = build(readSource("tests/fixtures/compat/talvix-old.json"),
                   readSource("tests/fixtures/kyr-wine.json"));
    // A list that comes out empty leaves no folder behind, so "Health" is absent here and not an
    // empty section.
    EXPECT_EQ(listing(*t, "\\Local"), (Names{"Computer", "Volumes", "Disks", "~UPDATE~"}))
        << "no health data, no health section";
    // This document was captured from a real run, so the test asks for little: a first volume "C"
    // with some value. The size is asserted first because front() needs an entry; two are the
    // volume and "~UPDATE~".
    const Names volumes = listing(*t, "\\Local\\Volumes");
    ASSERT_GE(volumes.size(), 2u);
    EXPECT_EQ(volumes.front(), "C");
    EXPECT_NE(value(*t, "\\Local\\Volumes\\C"), "");
}

TEST_F(TreeTest, OldDefaultConfigurationOnAMachineWithAnNvmeAndAnAtaDisk) {
    auto t = build(readSource("tests/fixtures/compat/talvix-old.json"),
                   readSource("tests/fixtures/kyr-ata-and-nvme.json"));
    EXPECT_EQ(listing(*t, "\\Local\\Disks"),
              (Names{"0 NVMe Samsung SSD 970 EVO 500GB", "1 WDC WD20EZRZ-00Z5HB0", "~UPDATE~"}));
    // The leading number is the disk's, which keeps the two disks' "Temperature" and "Power-On
    // Hours" apart. ATA names then carry the id in decimal, as in "1 194 Temperature". The order
    // is that of the list, not of the text: "1 9" stands before "1 194".
    EXPECT_EQ(listing(*t, "\\Local\\Health"), (Names{"0 Critical Warning",
                                                     "0 Temperature",
                                                     "0 Available Spare",
                                                     "0 Available Spare Threshold",
                                                     "0 Percentage Used",
                                                     "0 Data Read",
                                                     "0 Data Written",
                                                     "0 Power Cycles",
                                                     "0 Power-On Hours",
                                                     "0 Unsafe Shutdowns",
                                                     "0 Media and Data Integrity Errors",
                                                     "0 Error Log Entries",
                                                     "1 1 Raw Read Error Rate",
                                                     "1 5 Reallocated Sectors Count",
                                                     "1 9 Power-On Hours",
                                                     "1 194 Temperature",
                                                     "1 197 Current Pending Sector Count",
                                                     "1 199 UltraDMA CRC Error Count",
                                                     "1 250 Attribute 250",
                                                     "~UPDATE~"}))
        << "NVMe attributes are named without an ATA id";
    // Figures are converted, and days lose their fraction: dist/talvix.json shows 10,457 hours for
    // the same recorded disk, which is 435.7 days and reads 435 here. Likewise 16.11 TB written is
    // about 14.65 TiB, shown there as 14.7 TiB.
    const struct {
        const char* item;
        const char* shown;
        const char* what;
    } values[] = {
        {"0 Temperature", "38", "degrees Celsius"},
        {"0 Percentage Used", "3", "percent of the rated endurance"},
        {"0 Available Spare", "100", "percent"},
        {"0 Media and Data Integrity Errors", "0", "a count"},
        {"0 Power-On Hours", "435", "in days"},
        {"0 Data Written", "16.11", "in TB"},
        {"0 Data Read", "12.22", "in TB"},
        {"0 Unsafe Shutdowns", "87", "a count"},
        {"1 194 Temperature", "32", "the raw value's low byte"},
        {"1 9 Power-On Hours", "1168", "in days"},
        {"1 197 Current Pending Sector Count", "3", "a count"},
    };
    for (const auto& v : values)
        EXPECT_EQ(value(*t, std::string("\\Local\\Health\\") + v.item), v.shown)
            << v.item << ": " << v.what;

    // Compares the whole property line, not its start, so "Threshold = 140" cannot be met by a
    // longer number.
    const auto hasLine = [&](const std::string& path, const std::string& line) {
        const std::vector<std::string> shown = lines(*t, path);
        return std::find(shown.begin(), shown.end(), line) != shown.end();
    };
    EXPECT_TRUE(hasLine("\\Local\\Health\\1 5 Reallocated Sectors Count", "Threshold = 140"));
    EXPECT_TRUE(hasLine("\\Local\\Health\\0 Critical Warning", "Meaning = none"));
    EXPECT_TRUE(hasLine("\\Local\\Disks\\1 WDC WD20EZRZ-00Z5HB0", "Status = ok"));
}

// The Linux counterpart of the two-disk test: mount points take the place of drive letters and the
// hardware monitor's sensors supply the health list.
TEST_F(TreeTest, OldLinuxDefaultConfigurationOnADesktopWithTwoDisks) {
    auto t = build(readSource("tests/fixtures/compat/talvix-linux-old.json"),
                   readSource("tests/fixtures/kyr-linux-two-disks.json"));
    EXPECT_EQ(runnerDouble().calls.size(), 1u) << "every list shares one run";
    EXPECT_EQ(runnerDouble().calls[0].timelimit, 5000);
    EXPECT_EQ(listing(*t, "\\Local"),
              (Names{"Computer", "Volumes", "Disks", "Health", "~UPDATE~"}));
    // A real "/" in the expected names would not match: the tree puts SLASH in its place. A label
    // follows the mount point after a space, and a mount point without one stands alone.
    EXPECT_EQ(listing(*t, "\\Local\\Volumes"),
              (Names{SLASH + " fedora", SLASH + "boot" + SLASH + "efi EFI SYSTEM",
                     SLASH + "media" + SLASH + "ann" + SLASH + "My Disk",
                     SLASH + "mnt" + SLASH + "share", "~UPDATE~"}));
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\" + SLASH + " fedora"), "120") << "available GiB";
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\" + SLASH + "boot" + SLASH + "efi EFI SYSTEM"), "0.56");
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\" + SLASH + "mnt" + SLASH + "share"), "")
        << "a share that gave no figures shows no value";
    EXPECT_EQ(listing(*t, "\\Local\\Disks"),
              (Names{"nvme0n1 Samsung SSD 970 EVO Plus 1TB", "sda Samsung SSD 860", "~UPDATE~"}));
    EXPECT_EQ(value(*t, "\\Local\\Disks\\sda Samsung SSD 860"), "500.11") << "GB";
    EXPECT_EQ(listing(*t, "\\Local\\Health"),
              (Names{"nvme0n1 Composite", "nvme0n1 Sensor 1", "nvme0n1 Controller state",
                     "sda Temperature", "~UPDATE~"}));
    // This configuration passes the sensor's 38.85 on unrounded; dist/talvix-linux.json rounds
    // such a reading to 38.9 and adds the unit.
    EXPECT_EQ(value(*t, "\\Local\\Health\\nvme0n1 Composite"), "38.85") << "degrees Celsius";
    EXPECT_EQ(value(*t, "\\Local\\Health\\sda Temperature"), "31");
    EXPECT_EQ(value(*t, "\\Local\\Health\\nvme0n1 Controller state"), "live");
    EXPECT_EQ(value(*t, "\\Local\\Computer\\This computer"),
              "Fedora Linux 39 (Workstation Edition)");

    // The action sits on the same item and has the same parameters as in the Windows
    // configuration, so both are asserted alike.
    const Resolved action = resolve(*t, "\\Local\\Computer\\This computer");
    EXPECT_TRUE(action.canUpdate) << "the item with an action";
    EXPECT_EQ(action.execParams, (StringList{"volumes", "disks and health"}));
}

TEST_F(TreeTest, OldLinuxDefaultConfigurationOnAVirtualMachine) {
    auto t = build(readSource("tests/fixtures/compat/talvix-linux-old.json"),
                   readSource("tests/fixtures/kyr-linux-vm.json"));
    // As under Wine, a health list without entries takes its section away.
    EXPECT_EQ(listing(*t, "\\Local"), (Names{"Computer", "Volumes", "Disks", "~UPDATE~"}))
        << "no hardware monitor, no health section";
    // The root file system is named by SLASH alone, as it has no label. Its value is only required
    // to be there, while the disk's size and the system's name are compared exactly.
    EXPECT_EQ(listing(*t, "\\Local\\Volumes"), (Names{SLASH, "~UPDATE~"}));
    EXPECT_NE(value(*t, "\\Local\\Volumes\\" + SLASH), "");
    EXPECT_EQ(listing(*t, "\\Local\\Disks"), (Names{"vda", "~UPDATE~"})) << "virtio has no model";
    EXPECT_EQ(value(*t, "\\Local\\Disks\\vda"), "274.88");
    EXPECT_EQ(value(*t, "\\Local\\Computer\\This computer"), "Debian GNU/Linux 12 (bookworm)");
}

// The configurations we ship now: values with their units, names a user reads, the size column
// from the item's number.
namespace {

// With 0 as its second argument rfind tries position 0 alone, which makes this a test of the
// prefix. Upper and lower case differ, and an empty list gives false.
bool anyLineStartsWith(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// Searches the folder by moving the tree's current position, so a caller must not count on the
// position it had before. No such folder, no such item and an item without a size all give
// nullopt, which equals no number, so the EXPECT_EQ checks below fail for any of them.
std::optional<uint64_t> sizeOf(tdtDriveInfoList& t, const std::string& folder,
                               const std::string& name) {
    if (!t.gotoPath(folder)) return std::nullopt;
    TPathLevel level;
    bool command;
    for (bool more = t.findFirst(level, command); more; more = t.findNext(level, command))
        if (t.getCurrentPositionString() == name) return t.getCurrentPositionSize();
    return std::nullopt;
}

// The literal is split because "C" is a hex digit: written together, "\xB0C" would be read as one
// escape instead of the second byte of the degree sign followed by a letter.
const std::string DEG = "\xC2\xB0"
                        "C";

// The recorded disks whose trees the README's examples describe, in the core's document made
// from them by the core's own code.
const std::vector<std::string> RECORDED_DISKS = {
    "nvme-health-log",     "ata-smart-with-thresholds",
    "disk-asleep",         "nvme-log-shorter-than-a-page",
    "ata-pending-sectors", "sas-smart-status-failing"};

// Builds a machine with one volume and the disks of RECORDED_DISKS. Their order matters: the place
// in that list becomes the index a disk's name begins with, so "ata-pending-sectors", fifth in the
// list, is "4 PENDING SECTORS HDD" in the tests.
std::string recordedMachine() {
    return talvix::test::recordedDocument(
        "Windows 10.0.22631", {{"C", "Windows", "NTFS", 499461910528, 214748364800, 214748364800}},
        RECORDED_DISKS);
}

} // namespace

// Covers the main lists of dist/talvix.json on the recorded machine: first the shown values, then
// the property lines, then what an item carries besides its text, namely its size, place and
// verdict.
TEST_F(TreeTest, DefaultConfigurationShowsUnitsAndVerdicts) {
    auto t = build(readSource("dist/talvix.json"), recordedMachine());
    // The volume's share is rounded up. Of 499,461,910,528 bytes 214,748,364,800 are free, so
    // 57.004 % are used and 58 % is shown. The disks run through the verdicts good, caution,
    // unknown and bad, with parts of the value left out where the disk gave no size or
    // temperature.
    const struct {
        const char* path;
        std::string shown;
    } values[] = {
        {"Volumes\\C Windows", "58 % used, 200 GiB free of 465.2 GiB"},
        {"Disks\\0 NVMe Samsung SSD 970 EVO 500GB", "Health good, 465.8 GiB, 38 " + DEG},
        {"Disks\\1 WDC WD20EZRZ-00Z5HB0",
         "Caution: UltraDMA CRC Error Count at its limit, 1.8 TiB, 32 " + DEG},
        {"Disks\\2 SLEEPING HDD", "Health unknown, 3.6 TiB"},
        // Without a size, nothing dangles after the health.
        {"Disks\\3 SHORT NVME", "Health unknown"},
        {"Disks\\4 PENDING SECTORS HDD", "Caution: 8 pending sectors"},
        {"Disks\\5 SEAGATE ST4000NM0023", "Bad: SMART status failing"},
        {"Health\\0 02 Temperature", "38 " + DEG},
        {"Health\\0 05 Percentage Used", "3 %"},
        {"Health\\0 07 Data Written", "14.7 TiB"},
        {"Health\\0 0C Power-On Hours", "10,457 hours"},
        {"Health\\0 0D Unsafe Shutdowns", "87"},
        {"Health\\1 C2 Temperature", "32 " + DEG},
        {"Health\\1 09 Power-On Hours", "28,034 hours"},
        {"Computer\\This computer", "Windows 10.0.22631"},
    };
    for (const auto& v : values)
        EXPECT_EQ(value(*t, std::string("\\Local\\") + v.path), v.shown) << v.path;

    // Only the first eight lines are compared, in their exact order: the verdict and its grounds
    // must come before the technical properties. "Why" joins both grounds with a semicolon, the
    // numbered reasons add the meaning and what to do, and the size is given both rounded and in
    // exact bytes. Lines further down can change without touching this check.
    const auto disk = lines(*t, "\\Local\\Disks\\1 WDC WD20EZRZ-00Z5HB0");
    EXPECT_EQ(std::vector<std::string>(disk.begin(), disk.begin() + 8),
              (std::vector<std::string>{
                  "Item: 1 WDC WD20EZRZ-00Z5HB0",
                  "Value: Caution: UltraDMA CRC Error Count at its limit, 1.8 TiB, 32 " + DEG,
                  "Attributes:", "Health = Caution",
                  "Why = UltraDMA CRC Error Count (C7) value 30 <= threshold 50: old-age attribute "
                  "at its threshold; Current Pending Sector Count (C5) raw 3 > 0",
                  "Reason 1 = UltraDMA CRC Error Count at its limit: an attribute of wear or "
                  "conditions is at the drive's limit; its maker does not count it toward "
                  "failure. What to do: watch the value, and keep your backups current",
                  "Reason 2 = 3 pending sectors: sectors the drive could not read; it replaces "
                  "them when they are next written. What to do: back up what matters now, and "
                  "watch whether the count grows",
                  "Size = 1.8 TiB (2,000,398,934,016 bytes)"}));
    EXPECT_TRUE(anyLineStartsWith(lines(*t, "\\Local\\Disks\\2 SLEEPING HDD"), "In standby = yes"));
    const auto volume = lines(*t, "\\Local\\Volumes\\C Windows");
    EXPECT_TRUE(anyLineStartsWith(volume, "Free = 200 GiB (214,748,364,800 bytes)"));
    EXPECT_TRUE(anyLineStartsWith(volume, "Used share = 58 %"));
    // where keeps the real path, here the root with its backslash, apart from the name the tree
    // shows.
    EXPECT_EQ(t->findItem("\\Local\\Volumes\\C Windows")->where, "C:\\") << "its root";
    // The raw value 171798691872 is 0x2800000020. Its low byte 0x20 gives the 32 degrees of the
    // item's value, while this property keeps the undecoded number. C2 is 194 in hex.
    const auto health = lines(*t, "\\Local\\Health\\1 C2 Temperature");
    EXPECT_TRUE(anyLineStartsWith(health, "Attribute ID = C2"));
    EXPECT_TRUE(anyLineStartsWith(health, "Raw value = 171798691872"));
    // Names of the document's members must not turn up as property labels. The match is on the
    // start of the line and on case, so "Attribute ID = C2" and "Raw value = ..." do not count as
    // "id = " and "value = ".
    for (const char* path :
         {"\\Local\\Volumes\\C Windows", "\\Local\\Health\\0 02 Temperature",
          "\\Local\\Health\\1 C2 Temperature", "\\Local\\Disks\\0 NVMe Samsung SSD 970 EVO 500GB"})
        for (const char* raw : {"id = ", "value = ", "os = "})
            EXPECT_FALSE(anyLineStartsWith(lines(*t, path), raw)) << path << ": " << raw;

    // The size column gets the plain number behind the text: free bytes for a volume, the capacity
    // for a disk and the bare degrees for a temperature. Sorting by size then works where the text
    // "1.8 TiB" would not.
    EXPECT_EQ(sizeOf(*t, "\\Local\\Volumes", "C Windows"), 214748364800u) << "free bytes";
    EXPECT_EQ(sizeOf(*t, "\\Local\\Disks", "1 WDC WD20EZRZ-00Z5HB0"), 2000398934016u);
    EXPECT_EQ(sizeOf(*t, "\\Local\\Health", "1 C2 Temperature"), 32u);
    // The item's verdict is the document's lower-case word, separate from the "Caution:" that
    // opens the shown value.
    EXPECT_EQ(t->findItem("\\Local\\Disks\\1 WDC WD20EZRZ-00Z5HB0")->verdict, "caution");
}

// The README's examples of a disk's shown value, and of each verdict's summary form, are what
// the default configuration shows of the recorded disks: a core's text that changes without
// the README's fails here.
TEST_F(TreeTest, DefaultConfigurationShowsTheReadmesExamples) {
    // Uses the same machine as the test above, so the README, the configuration and the core's
    // wording are held together by one set of disks.
    auto t = build(readSource("dist/talvix.json"), recordedMachine());
    std::vector<std::string> shown;
    // Gathers what the disks show, leaving out the folder's own "~UPDATE~" entry, which is no
    // disk.
    for (const std::string& name : listing(*t, "\\Local\\Disks"))
        if (name != "~UPDATE~") shown.push_back(value(*t, "\\Local\\Disks\\" + name));
    // With whole set, the example must be the entire value. Otherwise it may also be followed by
    // ", ": "Health good" is met by "Health good, 465.8 GiB, ...". Asking for the comma keeps a
    // summary that was cut short, such as "Caution: 8 pending", from passing.
    const auto isShown = [&](const std::string& example, bool whole) {
        return std::any_of(shown.begin(), shown.end(), [&](const std::string& s) {
            return s == example || (!whole && s.rfind(example + ", ", 0) == 0);
        });
    };
    const auto values = talvix::test::readmeExamples("| Disks |");
    // The count is checked first because the loop below would pass without a single comparison if
    // the README's row were no longer found.
    EXPECT_EQ(values.size(), 2u);
    for (const std::string& example : values)
        EXPECT_TRUE(isShown(example, true)) << "README's Disks row: " << example;
    const auto summaries = talvix::test::readmeSummaries();
    // Four summaries and four forms that exclude one another: together with the loop below this
    // means one example of each form.
    EXPECT_EQ(summaries.size(), 4u);
    for (const char* form : {"Health good", "Health unknown", "Caution: ", "Bad: "})
        EXPECT_TRUE(std::any_of(summaries.begin(), summaries.end(),
                                [&](const std::string& s) { return s.rfind(form, 0) == 0; }))
            << "the README names the form " << form;
    for (const std::string& example : summaries)
        EXPECT_TRUE(isShown(example, false)) << "README's summary: " << example;
}

// Runs the Linux configuration on a document with verdicts, and checks above all that names can be
// typed while the full mount points and device paths stay available in the properties and in
// where.
TEST_F(TreeTest, LinuxDefaultConfigurationShowsUnitsVerdictsAndTypableNames) {
    auto t = build(readSource("dist/talvix-linux.json"),
                   readSource("tests/fixtures/kyr-linux-verdicts.json"));
    EXPECT_EQ(listing(*t, "\\Local\\Volumes"),
              (Names{"fedora", "EFI SYSTEM", "My Disk", "share", "~UPDATE~"}))
        << "each by the core's title: what tells it apart first";
    // The values cover figures that are there and figures that are not: "share" gave none and
    // shows nothing, and "sdb" has no temperature, so its value ends after the size. The sensor's
    // 38.85 degrees read 38.9. "temp1 Temperature" and "C2 Temperature" are two sources for one
    // disk, kept apart by the number in their names.
    const struct {
        const char* path;
        std::string shown;
    } values[] = {
        {"Volumes\\fedora", "88 % used, 120 GiB free of 930 GiB"},
        {"Volumes\\share", ""},
        {"Disks\\nvme0n1 Samsung SSD 970 EVO Plus 1TB", "Health good, 931.5 GiB, 38.9 " + DEG},
        {"Disks\\sda Samsung SSD 860",
         "Bad: Reallocated Sectors Count failing, 465.8 GiB, 31 " + DEG},
        {"Disks\\sdb WDC WD40EFRX", "Health unknown, 3.6 TiB"},
        {"Health\\nvme0n1 temp1 Composite", "38.9 " + DEG},
        {"Health\\sda temp1 Temperature", "31 " + DEG},
        {"Health\\sda C2 Temperature", "31 " + DEG},
        {"Health\\sda 09 Power-On Hours", "21,000 hours"},
        {"Health\\nvme0n1 05 Percentage Used", "4 %"},
        {"Health\\nvme0n1 Controller state", "live"},
    };
    for (const auto& v : values)
        EXPECT_EQ(value(*t, std::string("\\Local\\") + v.path), v.shown) << v.path;
    // The name is just "fedora", so the mount point, and the further ones of the same file system,
    // have to be found in the properties.
    const auto volume = lines(*t, "\\Local\\Volumes\\fedora");
    EXPECT_TRUE(anyLineStartsWith(volume, "Mount point = /"));
    EXPECT_TRUE(anyLineStartsWith(volume, "Also mounted at = /mnt/binds/b1, /mnt/binds/b2"));
    EXPECT_EQ(t->findItem("\\Local\\Volumes\\My Disk")->where, "/media/ann/My Disk")
        << "the whole mount point, for its own field";
    // For a disk where is the device path, as it is the mount point for a volume.
    EXPECT_EQ(t->findItem("\\Local\\Disks\\sda Samsung SSD 860")->where, "/dev/sda");
    EXPECT_TRUE(anyLineStartsWith(volume, "Used share = 88 %")) << "as df counts";
    // 998,579,896,320 bytes are exactly 930 times 1,073,741,824, which is why no decimal is shown.
    EXPECT_TRUE(anyLineStartsWith(volume, "Size = 930 GiB (998,579,896,320 bytes)"));
    EXPECT_TRUE(anyLineStartsWith(lines(*t, "\\Local\\Health\\sda temp1 Temperature"),
                                  "Highest = 44 " + DEG));
    // The sensor and the drive's attribute of the same name say which is which.
    EXPECT_TRUE(anyLineStartsWith(lines(*t, "\\Local\\Health\\sda temp1 Temperature"),
                                  "Hardware monitor = drivetemp"));
    EXPECT_TRUE(
        anyLineStartsWith(lines(*t, "\\Local\\Health\\sda C2 Temperature"), "Attribute ID = C2"));
    // With several grounds for a verdict, the failing attribute comes first. The age of the health
    // data is a property of the disk, not part of its value.
    const auto disk = lines(*t, "\\Local\\Disks\\sda Samsung SSD 860");
    EXPECT_TRUE(anyLineStartsWith(disk, "Reason 1 = Reallocated Sectors Count failing: "));
    EXPECT_TRUE(anyLineStartsWith(disk, "Health data = read 4 min ago"));
    // As on Windows, the document's own member names must not appear as labels; here "name = " is
    // among them.
    for (const char* path : {"\\Local\\Volumes\\fedora", "\\Local\\Health\\sda temp1 Temperature",
                             "\\Local\\Disks\\sda Samsung SSD 860"})
        for (const char* raw : {"id = ", "value = ", "name = "})
            EXPECT_FALSE(anyLineStartsWith(lines(*t, path), raw)) << path << ": " << raw;
    // The size is what a user can still write, 120 GiB, and not the free space that includes the
    // part reserved for root.
    EXPECT_EQ(sizeOf(*t, "\\Local\\Volumes", "fedora"), 128849018880u) << "available bytes";
}

// The hardware monitor's sensors count millidegrees, udisks2's NVMe temperature degrees: each
// must reach the user in degrees.
TEST_F(TreeTest, LinuxDefaultConfigurationTellsSensorsFromUdisksTemperatures) {
    // The two entries differ in form: the sensor has a "celsius" member and a raw value of 38850,
    // the other a raw value of 39 that is already in degrees. Dividing both by 1000 would turn 39
    // into 0.039; dividing neither would show 38850 degrees.
    auto t = build(readSource("dist/talvix-linux.json"), R"({"health": [
        {"disk": "nvme0n1", "id": "temp1", "name": "Composite", "number": "temp1", "raw": 38850,
         "celsius": 38.85, "value": 38.85},
        {"disk": "nvme0n1", "key": "temperature", "name": "Temperature", "number": "02",
         "raw": 39, "value": 39}]})");
    // 38.85 is shown with one decimal, while 39 below gets no ".0". The literals are split before
    // "C" for the same reason as DEG.
    EXPECT_EQ(value(*t, "\\Local\\Health\\nvme0n1 temp1 Composite"), "38.9 \xc2\xb0"
                                                                     "C");
    EXPECT_EQ(value(*t, "\\Local\\Health\\nvme0n1 02 Temperature"), "39 \xc2\xb0"
                                                                    "C");
}

// The share leads as df counts it, and the properties say where the rest of the size went.
TEST_F(TreeTest, LinuxDefaultConfigurationSaysHowFullAndWhatTheGapIs) {
    // In GiB the volume has 1000 in total, 600 used, 400 free and 350 available; the 50 between
    // the last two are reserved for root. The share is taken of used plus available: 600 of 950 is
    // 63.2 %, rounded up to 64. Taken of the total it would be 60.
    auto t = build(readSource("dist/talvix-linux.json"), R"({"volumes": [
        {"name": "data", "title": "data", "mountPoint": "/data", "total": 1073741824000,
         "free": 429496729600, "available": 375809638400, "used": 644245094400,
         "reserved": 53687091200, "usedShare": 64, "keptByFileSystem": 16106127360}]})");
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\data"), "64 % used, 350 GiB free of 1000 GiB");
    // The properties name the space that neither the used nor the available figure explains, so a
    // user can see why 64 % used and 350 GiB free do not add up to 1000 GiB.
    const auto volume = lines(*t, "\\Local\\Volumes\\data");
    EXPECT_TRUE(anyLineStartsWith(volume, "Reserved for root = 50 GiB"));
    EXPECT_TRUE(anyLineStartsWith(volume, "Kept by the file system = 15 GiB"));
}

// What the core could not fill says why, under both default configurations: a volume that did
// not answer in its value and properties, a disk without a serial number in its properties, and
// the History list that comes out empty, once, in the drive's.
TEST_F(TreeTest, DefaultConfigurationsSayWhyWhatTheCoreCouldNotFill) {
    // The editions name volumes and disks by different members, so each case brings its own pieces
    // of JSON and the item name that results from them. The expectations on the reasons are
    // shared.
    const struct {
        const char* config;
        const char* volume;   // as the document names it
        const char* listed;   // its item
        const char* diskKey;  // the disk's naming member
        const char* diskItem; // its item
    } cases[] = {
        {"dist/talvix.json", R"("root": "D:\\", "letter": "D")", "D", R"("index": 0)", "0"},
        {"dist/talvix-linux.json",
         R"("name": "share", "title": "share", "mountPoint": "/mnt/share", "filesystem": "nfs4")",
         "share", R"("name": "vda", "device": "/dev/vda")", "vda"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        // Puts one document together from the case's pieces. The volume has a reason and no sizes,
        // the disk has no serial number and the history is empty. The history's message calls a
        // disk "disk 0" where its item is the bare index, and by its device name otherwise; the
        // check further down builds the same wording.
        const std::string document =
            std::string(R"({"computer": {"name": "vm"}, "volumes": [{)") + c.volume +
            R"(, "reason": "not read: no answer within the core's time"}], "disks": [{)" +
            c.diskKey + R"(, "bus": "SCSI", "size": 1073741824, "verdict": "unknown",
            "reason": "no health data", "summary": "Health unknown",
            "history": "none: the disk has no serial number to know it by"}], "health": [],
            "history": {"file": "h", "empty": "no disk has a history yet: )" +
            (std::string(c.diskItem) == "0" ? "disk 0" : c.diskItem) +
            R"( has no serial number"}, "incomplete": [{"part": "volume", "name": "x",
            "reason": "no answer within the core's time"}]})";
        runnerDouble().always(document);
        auto t = build(readSource(c.config), document);
        const std::string volume = std::string("\\Local\\Volumes\\") + c.listed;
        // With no figures to show, the reason takes the place of the value, and the "Why" property
        // repeats it.
        EXPECT_EQ(value(*t, volume), "not read: no answer within the core's time");
        EXPECT_TRUE(anyLineStartsWith(lines(*t, volume),
                                      "Why = not read: no answer within the core's time"));
        const auto disk = lines(*t, std::string("\\Local\\Disks\\") + c.diskItem);
        EXPECT_TRUE(anyLineStartsWith(disk, "History = none: the disk has no serial number"));
        // The lines of "\Local" go on past the drive's own, so the loop stops at the first empty
        // line. Counting there tells a message said once from one that is repeated or missing.
        const auto drive = lines(*t, "\\Local");
        size_t said = 0;
        for (const std::string& line : drive) {
            if (line.empty()) break; // the drive's own lines end there
            if (line.rfind("History = ", 0) != 0) continue;
            ++said;
            EXPECT_EQ(line, std::string("History = not shown: no disk has a history yet: ") +
                                (std::string(c.diskItem) == "0" ? "disk 0" : c.diskItem) +
                                " has no serial number");
        }
        EXPECT_EQ(said, 1u) << ::testing::PrintToString(drive);
    }
}

// A disk with one reason says it once: "Why" holds it, and "Reason 1" only where it says more
// (its meaning and what to do); a disk with several lists each.
TEST_F(TreeTest, ADisksOnlyReasonIsSaidOnce) {
    // This disk has a single reason, and its text adds nothing to what "Why" says.
    auto t = build(readSource("dist/talvix.json"), readSource("tests/fixtures/kyr-wine.json"));
    const auto wine = lines(*t, "\\Local\\Disks\\0");
    const std::string why =
        "no health data: the system gives no SMART data for this disk (bus SCSI)";
    // Counting the whole line catches a repeated "Why" as well as a missing one; a search for the
    // first match would miss the repetition.
    EXPECT_EQ(std::count(wine.begin(), wine.end(), "Why = " + why), 1);
    EXPECT_FALSE(anyLineStartsWith(wine, "Reason 1")) << ::testing::PrintToString(wine);
    EXPECT_TRUE(anyLineStartsWith(wine, "What would give the data = a RAID or SCSI controller"))
        << "said once, with what would give the data";

    // From here on the same test uses a document with a history, given to the runner double before
    // the new tree replaces the old one.
    runnerDouble().always(readSource("tests/fixtures/kyr-history.json"));
    t = build(readSource("dist/talvix.json"), readSource("tests/fixtures/kyr-history.json"));
    const auto good = lines(*t, "\\Local\\Disks\\0 NVMe Samsung SSD 970 EVO 500GB");
    // A healthy disk still has a "Why", with the text "no warnings", and just like the single
    // reason above it gets no numbered line.
    EXPECT_TRUE(anyLineStartsWith(good, "Why = no warnings"));
    EXPECT_FALSE(anyLineStartsWith(good, "Reason 1")) << "no warnings, said once";
    // Several reasons are numbered one by one, growth over time before the plain count: "+2
    // pending sectors" is the second, the present "3 pending sectors" the fourth.
    const auto grown = lines(*t, "\\Local\\Disks\\1 WDC WD20EZRZ-00Z5HB0");
    EXPECT_TRUE(anyLineStartsWith(grown, "Reason 1 = +16 reallocated sectors in 12 days: "));
    EXPECT_TRUE(anyLineStartsWith(grown, "Reason 2 = +2 pending sectors in 12 days: "));
    EXPECT_TRUE(anyLineStartsWith(grown, "Reason 4 = 3 pending sectors: "));
}

// A machine whose disks have a history: an NVMe wearing at a steady rate, a disk whose
// reallocated sectors grew (each disk's changes hold its table and chart), and one without.
TEST_F(TreeTest, DefaultConfigurationShowsWhatChangedAndCopiesOutTheHistory) {
    // Follows one history through three places of the tree: the disk's value, its "Change" and
    // "History" properties, and the files of the History folder.
    auto t = build(readSource("dist/talvix.json"), readSource("tests/fixtures/kyr-history.json"));
    const std::string nvme = "\\Local\\Disks\\0 NVMe Samsung SSD 970 EVO 500GB";
    const std::string wdc = "\\Local\\Disks\\1 WDC WD20EZRZ-00Z5HB0";
    // The life left is the last part of the value, after the temperature. The next disk's value
    // has no such part, and its growth stands in front as the verdict's summary.
    EXPECT_EQ(value(*t, nvme),
              "Health good, 465.8 GiB, 38 " + DEG + ", life about 6 years at this rate");
    EXPECT_EQ(value(*t, wdc), "Caution: +16 reallocated sectors in 12 days, 1.8 TiB, 32 " + DEG)
        << "the growth is the verdict's own reason";
    EXPECT_EQ(value(*t, "\\Local\\Disks\\2 ST4000DM004-2CV104"), "Health unknown, 3.6 TiB")
        << "a disk without a history shows what it showed";

    // This local variable hides the fixture's function of the same name, which is why the calls
    // below are written this->lines.
    const auto lines = this->lines(*t, nvme);
    for (const std::string& line : std::vector<std::string>{
             "Change 1 = 14 GiB written a day; life about 6 years at this rate",
             std::string("Change 2 = +2 unsafe shutdowns in 30 days"),
             "Change 3 = warmest 47 " + DEG + " in 30 days",
             std::string("History = 412 samples since 2 Nov 2026, 10:00 UTC")})
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) != lines.end()) << line;
    // The disk has three changes, so a fourth label would be an empty line in its properties.
    EXPECT_FALSE(anyLineStartsWith(lines, "Change 4")) << "as many changes as there are";
    EXPECT_FALSE(anyLineStartsWith(lines, "Life left")) << "a change already says it";
    EXPECT_TRUE(
        anyLineStartsWith(this->lines(*t, wdc), "Change 1 = +16 reallocated sectors in 12 days"));
    EXPECT_TRUE(anyLineStartsWith(this->lines(*t, "\\Local\\Disks\\2 ST4000DM004-2CV104"),
                                  "History = not read: the disk is in standby"))
        << "a disk without a history says why";

    // All tables come first, then all charts, both in the order of the disks. The third disk has
    // no history and therefore no file of either kind, instead of an empty one.
    EXPECT_EQ(
        listing(*t, "\\Local\\History"),
        (Names{"0 NVMe Samsung SSD 970 EVO 500GB.csv", "1 WDC WD20EZRZ-00Z5HB0.csv",
               "0 NVMe Samsung SSD 970 EVO 500GB.svg", "1 WDC WD20EZRZ-00Z5HB0.svg", "~UPDATE~"}));
    // The table's value is its count of samples, while its text holds three rows: the fixture
    // gives both, and the tree does not count the rows.
    const std::string csv = "\\Local\\History\\1 WDC WD20EZRZ-00Z5HB0.csv";
    EXPECT_EQ(value(*t, csv), "160 samples since 14 Dec 2026, 09:00 UTC");
    // Lines end in "\r\n" and the columns are headed by attribute number. The raw value of 05 goes
    // from 8 to 24, the "+16 reallocated sectors" of the disk's value; C5 goes from 1 to 3, the
    // "+2 pending sectors" among its reasons.
    EXPECT_EQ(*t->findItem(csv)->file, "time,verdict,temperature,05 value,05 raw,C5 raw\r\n"
                                       "2026-12-14T09:00:00Z,caution,36,100,8,1\r\n"
                                       "2026-12-20T09:00:00Z,caution,41,100,17,2\r\n"
                                       "2026-12-26T04:00:00Z,caution,32,99,24,3\r\n");
    EXPECT_TRUE(anyLineStartsWith(this->lines(*t, csv), "Serial number = WD-WCC4M1234567"));
    const std::string svg = "\\Local\\History\\0 NVMe Samsung SSD 970 EVO 500GB.svg";
    EXPECT_EQ(value(*t, svg), "a chart of 412 samples since 2 Nov 2026, 10:00 UTC");
    // A reference into the tree's item, valid while t lives. The chart is checked at both ends
    // only: the opening tag, and the last eight characters, which are the six of the closing tag
    // and the line end.
    const std::string& chart = *t->findItem(svg)->file;
    EXPECT_EQ(chart.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_EQ(chart.substr(chart.size() - 8), "</svg>\r\n");
}

// The core's own history of two recorded disks, run once a day: an NVMe wearing at a steady
// rate from day 0, and from day 33 a hard disk whose reallocated sectors grow on day 45. The
// README's examples of the changes are what the tree shows of them.
TEST_F(TreeTest, DefaultConfigurationShowsTheChangesOfTheCoresOwnHistory) {
    namespace fs = std::filesystem;
    // The history must start empty, or samples of an earlier run would be counted too.
    // create_directories returns true only if it made a folder, so the assertion also catches one
    // that could not be removed.
    const std::string folder = ::testing::TempDir() + "talvix-tree-history";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ASSERT_TRUE(fs::create_directories(folder));
    // The start is fixed and the days are added to it, so the times and counts expected below do
    // not depend on the clock of the machine.
    constexpr kyr::UnixTime T0 = 1793613600, DAY = 86400; // 2026-11-02T10:00:00Z
    std::string document;
    // Days 0 to 45 make 46 runs. Every run overwrites document, so the tree below is built from
    // the last day's, by which time the history holds all the days before.
    for (int day = 0; day <= 45; ++day) {
        // Use goes from 3 to 5 percent in 45 days; the 95 left would take about 2,140 days at that
        // rate, near 6 years. 30,000 data units a day of 512,000 bytes each are 14.3 GiB. The two
        // unsafe shutdowns and the one warm day fall within the last 30 days, the period the
        // changes speak of.
        std::vector<talvix::test::Disk> disks = {
            talvix::test::nvme({{"SERIAL", "SSD-1"},
                                {"USED", day >= 45   ? "5"
                                         : day >= 22 ? "4"
                                                     : "3"},
                                {"WRITTEN", std::to_string(1000000 + day * 30000)},
                                {"UNSAFE", day >= 30 ? "12" : "10"},
                                {"KELVIN", day == 40 ? "320" : "311"}})}; // 47 °C once, else 38 °C
        // The second disk is there from day 33 to day 45, which gives it 13 samples over 12 days.
        // Its raw count jumps from 8 to 24 on the last day, hence "+16".
        if (day >= 33)
            disks.push_back(
                talvix::test::ata({{"SERIAL", "HDD-1"}, {"REALLOCATED", day >= 45 ? "24" : "8"}}));
        // The queries are made anew each day because assembleDocument takes them by move.
        kyr::ReportQueries queries = talvix::test::historyQueries(folder, disks);
        // Opens the same file every day with that day's time, in the mode that records. The
        // history therefore has to survive being closed and opened again between samples.
        queries.history =
            kyr::openHistory(folder + "/history.sqlite", T0 + day * DAY, kyr::HistoryMode::Record);
        // The deadline is on the real clock, unlike the history's time. Five minutes are far more
        // than a run needs, so that a slow machine does not lose a query to it.
        document = kyr::documentText(kyr::assembleDocument(
            std::move(queries), std::chrono::steady_clock::now() + std::chrono::minutes(5)));
    }
    auto t = build(readSource("dist/talvix.json"), document);
    const std::string nvme = "\\Local\\Disks\\0 NVMe Samsung SSD 970 EVO 500GB";
    const std::string hdd = "\\Local\\Disks\\1 HISTORY TEST HDD";
    EXPECT_EQ(value(*t, nvme),
              "Health good, 465.8 GiB, 38 " + DEG + ", life about 6 years at this rate");
    EXPECT_EQ(value(*t, hdd), "Caution: +16 reallocated sectors in 12 days, 36 " + DEG)
        << "the growth is the verdict's own reason";
    // Collects the changes of both disks in order, without their "Change N = " label: what follows
    // the first " = " is the text the README quotes.
    std::vector<std::string> changes;
    for (const std::string& disk : {nvme, hdd})
        for (const std::string& line : lines(*t, disk))
            if (line.rfind("Change ", 0) == 0) changes.push_back(line.substr(line.find(" = ") + 3));
    // The period is as long as the history allows: 30 days for the first disk, 12 for the second,
    // which has no more. A disk that wrote nothing still gets its line, "0 bytes written a day".
    EXPECT_EQ(changes, (std::vector<std::string>{
                           "14 GiB written a day; life about 6 years at this rate",
                           "+2 unsafe shutdowns in 30 days", "warmest 47 " + DEG + " in 30 days",
                           "+16 reallocated sectors in 12 days", "0 bytes written a day",
                           "warmest 36 " + DEG + " in 12 days"}));
    EXPECT_TRUE(
        anyLineStartsWith(lines(*t, nvme), "History = 46 samples since 2 Nov 2026, 10:00 UTC"));
    EXPECT_EQ(
        listing(*t, "\\Local\\History"),
        (Names{"0 NVMe Samsung SSD 970 EVO 500GB.csv", "1 HISTORY TEST HDD.csv",
               "0 NVMe Samsung SSD 970 EVO 500GB.svg", "1 HISTORY TEST HDD.svg", "~UPDATE~"}));
    // Counts from the day the disk first appeared, not from the start of the file, which the two
    // disks share.
    EXPECT_EQ(value(*t, "\\Local\\History\\1 HISTORY TEST HDD.csv"),
              "13 samples since 5 Dec 2026, 10:00 UTC");

    // The README's examples: the disk's value with its life left, the changes in words, and
    // the growth as the verdict's summary.
    const auto valueExamples =
        talvix::test::readmeExamples("- The disk's value ends in the life", "Health leads");
    // Exactly one example is expected between the two phrases of the README; the check comes
    // before valueExamples[0] is read.
    ASSERT_EQ(valueExamples.size(), 1u);
    EXPECT_EQ(value(*t, nvme), valueExamples[0]);
    const auto changeExamples = talvix::test::readmeExamples("(the core's `texts`):", "; then");
    // The README quotes four of the six changes, in no required order, so each is looked up in the
    // list.
    EXPECT_EQ(changeExamples.size(), 4u);
    for (const std::string& example : changeExamples)
        EXPECT_TRUE(std::find(changes.begin(), changes.end(), example) != changes.end())
            << "README's change: " << example;
    const auto growth = talvix::test::readmeExamples("Sectors that grew are not repeated there",
                                                     "where a worse reason leads");
    // Here too the example must exist before it is read. It is then compared as the start of the
    // value up to the ", ", so that the size and temperature need not be in the README.
    ASSERT_EQ(growth.size(), 1u);
    EXPECT_EQ(value(*t, hdd).rfind(growth[0] + ", ", 0), 0u) << growth[0];
    // Uses the form with an error code, so that a file still held open cannot fail the test by an
    // exception.
    fs::remove_all(folder, ignored);
}

// The watch's last notice of a disk, with its time, in the disk's properties; a disk the watch
// told nothing shows none.
TEST_F(TreeTest, DefaultConfigurationShowsADisksLastNotice) {
    // Two disks, one with a notice and one without. The first was not shown to the user, which
    // must read "no" and not the document's false.
    auto t = build(readSource("dist/talvix.json"), R"({"disks": [
        {"index": 0, "model": "M", "verdict": "caution", "summary": "Caution: 8 pending sectors",
         "notice": {"time": "2027-01-04T10:00:00Z", "shown": false,
                    "text": "0 M: Caution: 8 pending sectors"}},
        {"index": 1, "model": "N", "verdict": "good", "summary": "Health good"}]})");
    const auto shown = lines(*t, "\\Local\\Disks\\0 M");
    for (const char* line : {"Notices = 0 M: Caution: 8 pending sectors",
                             "Notice time = 2027-01-04T10:00:00Z", "Notice shown = no"})
        EXPECT_TRUE(std::find(shown.begin(), shown.end(), line) != shown.end()) << line;
    // The prefix "Notice" covers all three labels, "Notices", "Notice time" and "Notice shown", so
    // not even an empty one may appear.
    EXPECT_FALSE(anyLineStartsWith(lines(*t, "\\Local\\Disks\\1 N"), "Notice"));
}

TEST_F(TreeTest, LinuxDefaultConfigurationShowsADisksLastNotice) {
    // The same two disks under the Linux configuration, this time with a notice that was shown, so
    // both words for the flag are covered between the two tests.
    auto t = build(readSource("dist/talvix-linux.json"), R"({"disks": [
        {"name": "sda", "model": "M", "verdict": "caution", "summary": "Caution: 8 pending sectors",
         "notice": {"time": "2027-01-04T10:00:00Z", "shown": true,
                    "text": "sda M: Caution: 8 pending sectors"}},
        {"name": "sdb", "model": "N", "verdict": "good", "summary": "Health good"}]})");
    const auto shown = lines(*t, "\\Local\\Disks\\sda M");
    for (const char* line : {"Notices = sda M: Caution: 8 pending sectors",
                             "Notice time = 2027-01-04T10:00:00Z", "Notice shown = yes"})
        EXPECT_TRUE(std::find(shown.begin(), shown.end(), line) != shown.end()) << line;
    EXPECT_FALSE(anyLineStartsWith(lines(*t, "\\Local\\Disks\\sdb N"), "Notice"));
}

TEST_F(TreeTest, LinuxDefaultConfigurationShowsWhatChangedAndCopiesOutTheHistory) {
    auto t = build(readSource("dist/talvix-linux.json"),
                   readSource("tests/fixtures/kyr-linux-history.json"));
    // The temperature comes from the sensor and keeps its decimal, and the life left follows it as
    // on Windows.
    EXPECT_EQ(value(*t, "\\Local\\Disks\\nvme0n1 Samsung SSD 970 EVO Plus 1TB"),
              "Health good, 931.5 GiB, 38.9 " + DEG + ", life about 6 years at this rate");
    const auto sda = lines(*t, "\\Local\\Disks\\sda Samsung SSD 860");
    // The value is the second line, after "Item:". at() throws when there is no such line, which
    // fails the test instead of reading past the end.
    EXPECT_EQ(sda.at(1), "Value: Bad: Reallocated Sectors Count failing, 465.8 GiB, 31 " + DEG)
        << "the worse reason leads";
    // A failing attribute outweighs growth, so the growth moves to the second reason. It stays the
    // first change all the same, since changes are numbered apart from reasons.
    EXPECT_TRUE(anyLineStartsWith(sda, "Reason 2 = +16 reallocated sectors in 12 days: "));
    EXPECT_TRUE(anyLineStartsWith(sda, "Change 1 = +16 reallocated sectors in 12 days"));
    EXPECT_TRUE(anyLineStartsWith(sda, "History = 160 samples since 14 Dec 2026, 09:00 UTC"));
    EXPECT_EQ(
        listing(*t, "\\Local\\History"),
        (Names{"nvme0n1 Samsung SSD 970 EVO Plus 1TB.csv", "sda Samsung SSD 860.csv",
               "nvme0n1 Samsung SSD 970 EVO Plus 1TB.svg", "sda Samsung SSD 860.svg", "~UPDATE~"}));
    // The note contains a comma and quotation marks, so the field is put in quotes and the inner
    // ones are doubled. The row without a note ends in a comma, which keeps the number of columns
    // equal.
    EXPECT_EQ(t->findItem("\\Local\\History\\nvme0n1 Samsung SSD 970 EVO Plus 1TB.csv")->file,
              std::string("time,verdict,temperature,percentage used,data units written,unsafe "
                          "shutdowns,note\r\n"
                          "2026-11-02T11:00:00Z,good,43,1,29001250,84,\r\n"
                          "2026-12-26T04:00:00Z,good,38,3,31468920,87,\"resumed, after "
                          "\"\"sleep\"\"\"\r\n"));
}

// The documents kept as files for the layers that serve one (the doctor's reports, the
// integration tests) hold disks read from recorded disks: what the core says of each recorded
// disk is what the document says of it.
TEST(KeptDocuments, SayOfEachRecordedDiskWhatTheCoreSays) {
    // Pairs a disk in a kept document with the recording it must agree with. The index is both the
    // disk's place in the document and the number the core is told to give it.
    const struct {
        const char* document;
        int index;
        const char* fixture;
    } disks[] = {
        {"kyr-verdicts.json", 0, "nvme-health-log"},
        {"kyr-verdicts.json", 1, "ata-smart-with-thresholds"},
        {"kyr-ata-and-nvme.json", 0, "nvme-health-log"},
        {"kyr-ata-and-nvme.json", 1, "ata-smart-with-thresholds"},
    };
    for (const auto& d : disks) {
        SCOPED_TRACE(std::string(d.document) + " disk " + std::to_string(d.index));
        const kyr::Json kept =
            kyr::Json::parse(readSource("tests/fixtures/" + std::string(d.document)));
        talvix::test::RecordedDisk recorded =
            talvix::test::RecordedDisk::load(talvix::test::recordedDiskPath(d.fixture));
        // Produces the report afresh from the recording, so a change in the core's decoding or
        // wording shows up as a difference from the kept file.
        const kyr::Json core = kyr::diskReport(recorded, d.index);
        const kyr::Json& disk = kept["disks"][static_cast<size_t>(d.index)];
        // A member missing on both sides compares as null with null and passes; missing on one
        // side it fails, so the documents can neither lack nor invent one of these.
        for (const char* member : {"model", "size", "status", "failurePredicted", "verdict",
                                   "reasons", "reason", "summary", "explained", "temperature"})
            EXPECT_EQ(disk.value(member, kyr::Json()), core.value(member, kyr::Json())) << member;
        // The kept document has one health list for all disks, the core's report just this disk's.
        // The entries are picked by their "disk" member, with -1 for one that has none, and
        // compared as arrays, so their order counts too.
        kyr::Json health = kyr::Json::array();
        for (const auto& h : kept["health"])
            if (h.value("disk", -1) == d.index) health.push_back(h);
        EXPECT_EQ(health, core.value("health", kyr::Json::array()));
    }
}

// A disk's Health list as a user scans it at the file manager's default width: every name
// differs from the others within its first 13 characters ("0 Available S.." twice was the
// fault), no name is made unique by a "_2", the attributes sort as text in the order of their
// numbers, and the numbers are the two hex digits the reasons print ("C5").
TEST_F(TreeTest, DefaultHealthNamesDifferInTheirFirstCharactersAndSortByNumber) {
    // Both editions are covered, the Linux one with two documents, as names made from sensors and
    // from numbered attributes have to differ early as well.
    const std::pair<const char*, const char*> editions[] = {
        {"dist/talvix.json", "tests/fixtures/kyr-ata-and-nvme.json"},
        {"dist/talvix-linux.json", "tests/fixtures/kyr-linux-verdicts.json"},
        {"dist/talvix-linux.json", "tests/fixtures/kyr-linux-two-disks.json"}};
    constexpr size_t SHOWN = 13;
    for (const auto& [config, document] : editions) {
        SCOPED_TRACE(document);
        auto t = build(readSource(config), readSource(document));
        // The list is asserted to have an entry because pop_back needs one. "~UPDATE~" is taken
        // off as it is no attribute and not part of the order.
        Names names = listing(*t, "\\Local\\Health");
        ASSERT_FALSE(names.empty());
        names.pop_back(); // ~UPDATE~
        // Compares each pair once. "0 Available Spare" and "0 Available Spare Threshold" would
        // both be cut to "0 Available S"; a number right after the disk sets them apart by the
        // fourth character. A name shorter than 13 characters is compared whole.
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].find("_2"), std::string::npos) << names[i];
            for (size_t j = i + 1; j < names.size(); ++j)
                EXPECT_NE(names[i].substr(0, SHOWN), names[j].substr(0, SHOWN))
                    << names[i] << " | " << names[j];
        }
        // Two hex digits make the order of the text that of the numbers: "05" stands before "C2",
        // where the decimal "194" would stand before "5".
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "as the core lists them";
    }
}

// The Health list numbers an attribute as the reasons do.
TEST_F(TreeTest, DefaultHealthNumbersAreTheReasonsNumbers) {
    // Looks at one attribute from both sides: C7, which is 199 in decimal, must be the number in
    // the item's name, in its property and in the disk's reason.
    auto t = build(readSource("dist/talvix.json"), readSource("tests/fixtures/kyr-verdicts.json"));
    EXPECT_TRUE(anyLineStartsWith(lines(*t, "\\Local\\Health\\1 C7 UltraDMA CRC Error Count"),
                                  "Attribute ID = C7"));
    EXPECT_TRUE(anyLineStartsWith(lines(*t, "\\Local\\Disks\\1 WDC WD20EZRZ-00Z5HB0"),
                                  "Why = UltraDMA CRC Error Count (C7)"));
}

// The core's attribute table and the default configurations agree: each known ATA attribute,
// written as the core writes it, shows its decoded figure in the table's unit in both editions.
TEST_F(TreeTest, DefaultHealthShowsEachAttributeInTheCoresUnit) {
    const std::string DEGREES = "\xC2\xB0"
                                "C";
    // Builds one document with all the known attributes on a single disk, and lets both
    // configurations show it. An attribute added to the core's table is thus tested without a
    // change here.
    for (const char* config : {"dist/talvix.json", "dist/talvix-linux.json"}) {
        SCOPED_TRACE(config);
        kyr::Json health = kyr::Json::array();
        std::vector<std::pair<std::string, std::string>> expected; // number, shown
        for (int id = 1; id < 256; ++id) {
            // The table answers null for a number it does not know, and such numbers are passed
            // over.
            const kyr::AtaAttribute* a = kyr::ataAttribute(id);
            if (!a) continue;
            const std::string unit = a->unit;
            // A temperature's raw value holds the lowest and highest seen above its low byte,
            // 05's some drives' other counts above its low 16 bits.
            const std::uint64_t raw = unit == "celsius" ? 0x2A0000120000 + 30
                                      : id == 5         ? 0x30000 + 24
                                                        : 24;
            kyr::Json entry = {{"disk", 0}, {"id", id}, {"name", a->name}, {"raw", raw}};
            // Adds the decoded "value" to the entry. A temperature's raw value ends in the byte 30
            // and that of attribute 5 in the 16-bit number 24, so the figures expected are 30 and
            // 24 whatever stands above them.
            kyr::addAtaFigures(entry, id, raw);
            health.push_back(entry);
            // The expected figure is taken from the core's own decoding, so what is tested is that
            // the configuration shows that figure with the right unit, not the decoding itself.
            const std::string figure = std::to_string(entry["value"].get<std::uint64_t>());
            // Degrees and hours are the two units that are written out; a figure in any other unit
            // is expected bare.
            expected.emplace_back(kyr::ataAttributeNumber(id), unit == "celsius"
                                                                   ? figure + " " + DEGREES
                                                               : unit == "hours" ? figure + " hours"
                                                                                 : figure);
        }
        // Guards against a table that came out empty or nearly so, with which the loop below would
        // pass after checking next to nothing.
        ASSERT_GT(expected.size(), 30u);
        auto t = build(readSource(config), kyr::Json({{"health", health}}).dump());
        const Names names = listing(*t, "\\Local\\Health");
        for (const auto& [number, shown] : expected) {
            // Finds the item by disk and number, whatever its name says. The space after the
            // number is part of the search, so the whole number has to match.
            const auto item = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
                return n.rfind("0 " + number + " ", 0) == 0;
            });
            // Has to stop the test here, because the next line reads the item the iterator points
            // to.
            ASSERT_NE(item, names.end()) << number;
            EXPECT_EQ(value(*t, "\\Local\\Health\\" + *item), shown) << *item;
        }
    }
}
