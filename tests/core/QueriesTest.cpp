// The Linux core's readers on small fixture trees of /proc, /sys, /dev and /etc, each named
// after what it shows, and the document they make.
#include "LinuxFixtures.h"
#include "document/Document.h"
#include "linux/Readers.h"
#include "linux/VolumeTitles.h"

#include "support/JsonDocument.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

using namespace kyr;
using kyr::test::fixture;
using kyr::test::folderWithSpace;
using kyr::test::plain;

namespace {

// Keeps the order of the list it is given, so a comparison with its result also checks the order
// in which dataMounts reports the volumes.
std::vector<std::string> mountPoints(const std::vector<Mount>& mounts) {
    std::vector<std::string> points;
    for (const auto& m : mounts)
        points.push_back(m.mountPoint);
    return points;
}

} // namespace

TEST(LinuxVolumes, PseudoFileSystemsAndSecondMountsAreLeftOut) {
    const auto mounts = dataMounts(fixture("pseudo-fs-mountinfo"));
    // The rows are matched to the mounts by index, so the order is part of what is expected. "/"
    // and "/home" share device and label and still stand as two volumes, so the device alone must
    // not decide what counts as a second mount.
    const struct {
        const char* mountPoint;
        const char* device;
        const char* filesystem;
        const char* label;
    } expected[] = {
        {"/", "/dev/nvme0n1p2", "btrfs", "fedora"},
        {"/home", "/dev/nvme0n1p2", "btrfs", "fedora"},
        {"/boot/efi", "/dev/nvme0n1p1", "vfat", "EFI SYSTEM"},
        {"/mnt/share", "fileserver:/export/share", "nfs4", ""},
        {"/home/ann/remote", "ann@box:/home/ann", "fuse.sshfs", ""},
    };
    // This has to stop the test, not just fail it: the loop indexes the table by the mounts'
    // count, and the checks after it use fixed positions up to mounts[3]. On a mismatch the mount
    // points found are printed.
    ASSERT_EQ(mounts.size(), std::size(expected)) << testing::PrintToString(mountPoints(mounts));
    for (size_t i = 0; i < mounts.size(); ++i) {
        SCOPED_TRACE(expected[i].mountPoint);
        EXPECT_EQ(mounts[i].mountPoint, expected[i].mountPoint);
        EXPECT_EQ(mounts[i].device, expected[i].device);
        EXPECT_EQ(mounts[i].filesystem, expected[i].filesystem);
        EXPECT_EQ(mounts[i].label, expected[i].label);
    }
    // sysfs gives a block device's size in units of 512 bytes, whatever its real sector size:
    // 1228800 sectors make 629145600 bytes, which is 600 MiB.
    EXPECT_EQ(mounts[2].deviceBytes, 1228800ull * 512) << "the partition's size, from sysfs";
    EXPECT_EQ(mounts[3].deviceBytes, 0u) << "a network share has no device";
    EXPECT_EQ(mounts[1].otherMountPoints, std::vector<std::string>{"/srv/home-again"})
        << "the same subvolume mounted again";
    EXPECT_TRUE(mounts[0].otherMountPoints.empty()) << "another subvolume is a volume of its own";
}

// A machine with binds, a loop image, a snap, a container and look-alike names: one entry per
// file system, each by a name that tells it apart, and the kinds a user does not mean marked.
TEST(LinuxVolumes, OneEntryPerFileSystemByADistinctName) {
    const auto mounts = dataMounts(fixture("binds-containers-and-snaps"));
    // The two USB sticks are labelled "USB" and "usb", yet both titles grow: look-alikes are found
    // without regard to case, while each title keeps its own spelling. "/home" has no folder
    // before it that could tell it apart, so it shows its whole path, and "/mnt/old/home" needs
    // only "old".
    const struct {
        const char* mountPoint;
        const char* title;
        const char* kind;
        std::vector<std::string> others;
    } expected[] = {
        {"/", "root", "", {"/mnt/binds/b1", "/mnt/binds/b2", "/mnt/binds/b3"}},
        {"/mnt/loop", "My Data", "", {}},
        {"/snap/core/1234", "1234", "image", {}},
        {"/var/lib/docker/overlay2/abc/merged", "merged", "container", {}},
        {"/media/ann/USB", "USB (ann/USB)", "", {}},
        {"/media/bob/USB", "usb (bob/USB)", "", {}},
        {"/home", "home (/home)", "", {}},
        {"/mnt/old/home", "home (old)", "", {}},
        {"/var/lib/docker/containers/abc/hosts", "hosts", "container", {}},
    };
    // The index of each row is used below, so a differing count ends the test here. A second mount
    // that was not folded into "others" would show up as an extra entry in this count.
    ASSERT_EQ(mounts.size(), std::size(expected)) << testing::PrintToString(mountPoints(mounts));
    for (size_t i = 0; i < mounts.size(); ++i) {
        SCOPED_TRACE(expected[i].mountPoint);
        EXPECT_EQ(mounts[i].mountPoint, expected[i].mountPoint);
        EXPECT_EQ(mounts[i].title, expected[i].title);
        EXPECT_EQ(mounts[i].kind, expected[i].kind);
        EXPECT_EQ(mounts[i].otherMountPoints, expected[i].others);
    }
    // In the document the other mount points are one string joined by ", ", not an array as in
    // Mount. Reading the member with a string default would throw if it held an array.
    const Json root = volumeInfo(mounts[0], folderWithSpace);
    EXPECT_EQ(root.value("otherMountPoints", ""), "/mnt/binds/b1, /mnt/binds/b2, /mnt/binds/b3");
    EXPECT_EQ(root.value("title", ""), "root");
    EXPECT_EQ(volumeInfo(mounts[2], folderWithSpace).value("kind", ""), "image");
}

// Titles: the label or the mount point's last part first; only look-alikes grow, by what
// tells them apart, until each is unique.
TEST(LinuxVolumes, TitlesAreUniqueAndLeadWithWhatTellsThemApart) {
    // The three "data" rows show how far a title grows. One folder is not enough for "/a/x/data"
    // and "/b/x/data", since both would read "data (x)", so they take two: "a/x" and "b/x".
    // "/data" has no folder above it and takes its full path. In the "fedora" row a label collides
    // with another mount's last part, so labels and path parts are compared with each other.
    const struct {
        std::vector<TitleSource> sources;
        std::vector<std::string> titles;
    } cases[] = {
        {{{"/", ""}, {"/boot/efi", "EFI SYSTEM"}, {"/home", ""}}, {"root", "EFI SYSTEM", "home"}},
        {{{"/", "fedora"}, {"/mnt/fedora", ""}}, {"fedora (/)", "fedora (mnt)"}},
        // Fifty binds under one folder read apart by their last part alone.
        {{{"/srv/binds/long-folder-name/b1", ""}, {"/srv/binds/long-folder-name/b2", ""}},
         {"b1", "b2"}},
        {{{"/a/x/data", ""}, {"/b/x/data", ""}, {"/data", ""}},
         {"data (a/x)", "data (b/x)", "data (/data)"}},
        // Nothing tells them apart: numbered.
        {{{"/m", "Same"}, {"/m", "Same"}}, {"Same (/m)", "Same (/m) #2"}},
    };
    // The result holds one title per source in the sources' order, so the whole lists can be
    // compared. The first expected title names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(volumeTitles(c.sources), c.titles) << c.titles.front();
}

// The kernel writes a blank, a tab and a backslash in mountinfo as octal escapes, such as \040 for
// the blank, so they must be decoded before the path can be used. The byte 0xE9 is kept as it is
// at this stage, because only the true bytes name the folder; it is replaced later, when the
// document becomes text.
TEST(LinuxVolumes, EscapedMountPointsAreDecodedAndReportedAsUtf8) {
    const auto mounts = dataMounts(fixture("escaped-mount-point"));
    EXPECT_EQ(mountPoints(mounts),
              (std::vector<std::string>{"/media/ann/My Disk", "/media/ann/back\\slash\ttab",
                                        "/media/ann/caf\xc3\xa9", "/media/ann/latin1-\xe9"}));

    // A mount point that is not UTF-8 still gives a document the plugin can parse.
    ReportQueries queries;
    // The computer query is filled with an empty object, so the document depends only on the
    // volumes added below and not on the machine that runs the test.
    queries.computer = [] { return Json::object(); };
    // Each query holds its own copy of the Mount. A query may still be running after
    // assembleDocument has given up on it, as the hung mount test shows, so it should not lean on
    // the caller's variables.
    for (const auto& m : mounts)
        queries.volumes.push_back(
            {[m] { return volumeInfo(m, folderWithSpace); }, m.mountPoint, nullptr});
    // nlohmann's dump throws by default on a string that is not UTF-8, so one odd folder name
    // could cost the whole document. This goes through documentText to check that the text comes
    // out all the same.
    const std::string text = documentText(assembleDocument(
        std::move(queries), std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    // The text is read back with the other JSON parser, talvix::support::JsonDocument, and not
    // with the library that wrote it, so a leniency of the writer cannot hide a text that this
    // parser would refuse.
    const auto doc = talvix::support::JsonDocument::parse(text);
    ASSERT_TRUE(doc) << text;
    const auto volumes = doc->root().find("volumes");
    // The pointer is tested before its size is read, and the count must be exact, because shown[2]
    // and shown[3] are used below.
    ASSERT_TRUE(volumes && volumes->size() == 4u) << text;
    std::vector<std::string> shown;
    for (talvix::support::JsonValue v : *volumes)
        shown.emplace_back(v.find("mountPoint")->text());
    EXPECT_EQ(shown[2], "/media/ann/caf\xc3\xa9");
    EXPECT_EQ(shown[3], "/media/ann/latin1-\xef\xbf\xbd") << "U+FFFD for the stray byte";
}

TEST(LinuxVolumes, VolumeFigures) {
    Mount m;
    m.mountPoint = "/data";
    m.device = "/dev/vdb";
    m.filesystem = "xfs";
    m.label = "Data";
    // folderWithSpace reports 1000 in total, 250 free and 200 available. From these come used =
    // 1000 - 250 = 750, reserved = 250 - 200 = 50, usedPercent = 750 / 1000 = 75.0 and usedShare =
    // 750 / 950 = 78.9, rounded up to 79. The name is taken from the mount point, not from the
    // label "Data". The comparison is exact, so a member that volumeInfo adds for such a mount
    // must be added here too.
    EXPECT_EQ(plain(volumeInfo(m, folderWithSpace)), nlohmann::json::parse(R"({
        "name": "data", "mountPoint": "/data", "device": "/dev/vdb", "filesystem": "xfs",
        "label": "Data", "total": 1000, "free": 250, "available": 200, "used": 750,
        "reserved": 50, "usedPercent": 75.0, "usedShare": 79})"))
        << "usedShare as df counts: 750 of 750 + 200, rounded up; 50 free only for root";
    // A copy, so that m keeps no device size for the probes further down. The device has 1300
    // bytes and the file system reports 1000, which leaves 300.
    Mount onDevice = m;
    onDevice.deviceBytes = 1300;
    EXPECT_EQ(volumeInfo(onDevice, folderWithSpace).value("keptByFileSystem", 0ull), 300u)
        << "the device's bytes beyond the file system's size";
    // With 900 bytes the difference would be below zero, and in unsigned arithmetic 900 - 1000
    // wraps round to a huge number. The member must therefore be left out, not computed.
    onDevice.deviceBytes = 900;
    EXPECT_FALSE(volumeInfo(onDevice, folderWithSpace).contains("keptByFileSystem"))
        << "a file system larger than its device (one of several) keeps nothing of it";
    // Two kinds of failed probe must stay apart. A probe that is true but has no Space still gives
    // a volume with everything mountinfo told; a default Probe{} makes volumeInfo return null, so
    // there is no volume at all.
    EXPECT_EQ(plain(volumeInfo(m,
                               [](const std::string&) {
                                   return Probe{true, std::nullopt};
                               })),
              nlohmann::json::parse(R"({"name": "data", "mountPoint": "/data", "device": "/dev/vdb",
                                        "filesystem": "xfs", "label": "Data"})"))
        << "a mount point that we may not ask: no figures, none invented";
    EXPECT_TRUE(volumeInfo(m, [](const std::string&) { return Probe{}; }).is_null())
        << "a file bound over a file is no volume";
}

TEST(LinuxVolumes, AHungMountDoesNotHoldUpTheDocument) {
    // Stands in for the probe that linuxQueries is given. Only the one mount point hangs; the
    // others get the usual figures at once, so the test can tell a lost value from a lost
    // document.
    const auto hangsOnDeadShare = [](const std::string& mountPoint) {
        // statvfs on a hard NFS mount whose server has gone: it never returns.
        if (mountPoint == "/mnt/dead-share") std::this_thread::sleep_for(std::chrono::hours(1));
        return folderWithSpace(mountPoint);
    };
    // Taken before the document is begun, so the deadline and the elapsed time count from the same
    // moment. The steady clock does not jump when the system's time is set.
    const auto start = std::chrono::steady_clock::now();
    const Json doc = assembleDocument(linuxQueries(fixture("hung-mount"), hangsOnDeadShare),
                                      start + std::chrono::milliseconds(300));
    // The deadline is 300 ms; the bound of 5 s leaves room for a slow machine and is still far
    // below the hour that the probe sleeps. It fails if assembleDocument waits for the hung query
    // to end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    std::vector<std::string> shown;
    for (const auto& v : doc["volumes"])
        shown.push_back(v["mountPoint"].get<std::string>());
    // The dead share keeps its place between the two that answered: the order is that of the
    // queries, not that in which the answers arrive.
    EXPECT_EQ(shown, (std::vector<std::string>{"/", "/mnt/dead-share", "/data"}));
    EXPECT_FALSE(doc["volumes"][1].contains("total")) << "what mountinfo tells, no figures";
    EXPECT_EQ(doc["volumes"][1].value("reason", ""), "not read: no answer within the core's time")
        << "the volume itself says why it has none";
    EXPECT_FALSE(doc["volumes"][0].contains("reason"));
    // The list is compared whole, so it also shows that the computer and the other two volumes
    // were finished in time. The volume's own reason above is this one with "not read: " before
    // it.
    EXPECT_EQ(plain(doc["incomplete"]), nlohmann::json::parse(R"([{"part": "volume",
        "name": "/mnt/dead-share", "reason": "no answer within the core's time"}])"));
}

TEST(LinuxDisks, OnlyWholeDisksWithSomethingBehindThem) {
    // The result is in natural order by name. sdb is a reader without a card and has no size, yet
    // it is listed: an empty drive is still a disk.
    EXPECT_EQ(diskNames(fixture("devices-with-and-without-backing")),
              (std::vector<std::string>{"loop1", "ram0", "sda", "sdb", "vdc", "zram0", "zram1"}))
        << "not loop0 (no file), dm-0 (built on sda3), nor the hidden NVMe path; ram and zram "
           "devices for allDisks";
    EXPECT_EQ(diskNames(fixture("nvme-multipath-with-hwmon")),
              (std::vector<std::string>{"nvme0n1"}))
        << "the multipath disk, not the controller's hidden path to it";
}

TEST(LinuxDisks, NamesInNaturalOrder) {
    // Runs of digits compare as numbers: as plain text "nvme10n1" would come before "nvme2n1". In
    // "loop1" and "loop01a" both numbers are 1, so the leading zero does not decide and the "a"
    // left over puts the second one last; as plain text the order would be the reverse.
    const std::pair<const char*, const char*> ordered[] = {
        {"sda", "sdb"},      {"nvme2n1", "nvme10n1"}, {"nvme0n1", "nvme0n2"},
        {"loop2", "loop10"}, {"loop1", "loop01a"},    {"mmcblk0", "nvme0n1"},
    };
    for (const auto& [a, b] : ordered) {
        // Both directions are checked, and below a name against itself, because a sort needs a
        // strict order: a comparison that held both ways, or for equal names, would make std::sort
        // undefined.
        EXPECT_TRUE(diskNameLess(a, b)) << a << " < " << b;
        EXPECT_FALSE(diskNameLess(b, a)) << b << " !< " << a;
    }
    EXPECT_FALSE(diskNameLess("sda", "sda"));
}

TEST(LinuxDisks, WhatEachKindOfDiskShows) {
    // A value the system does not give is absent, never null or empty: vdc has no "model",
    // "vendor" or "rotational". Sizes are bytes, made from 512-byte sectors: 3907029168 * 512 =
    // 2000398934016 for sda.
    const struct {
        const char* fixture;
        const char* name;
        const char* expected;
    } cases[] = {
        {"devices-with-and-without-backing", "sda", R"({"name": "sda", "device": "/dev/sda",
            "model": "WDC WD20EZRZ-00Z5HB0", "vendor": "ATA", "serial": "WD-WCC4M1234567",
            "firmware": "0A80", "bus": "ATA", "size": 2000398934016, "rotational": true,
            "removable": false})"},
        // A card reader without a card: no size.
        {"devices-with-and-without-backing", "sdb", R"({"name": "sdb", "device": "/dev/sdb",
            "model": "Ultra Fit", "vendor": "SanDisk", "firmware": "1.00", "bus": "USB",
            "rotational": false, "removable": true})"},
        // virtio's vendor file holds a number, not a name.
        {"devices-with-and-without-backing", "vdc", R"({"name": "vdc", "device": "/dev/vdc",
            "serial": "data-disk-7", "bus": "Virtual", "size": 21474836480,
            "removable": false})"},
        {"devices-with-and-without-backing", "loop1", R"({"name": "loop1",
            "device": "/dev/loop1", "backingFile": "/home/ann/disk image.img", "bus": "Virtual",
            "size": 1073741824, "removable": false, "kind": "loop"})"},
        {"nvme-with-hwmon", "nvme0n1", R"({"name": "nvme0n1", "device": "/dev/nvme0n1",
            "model": "Samsung SSD 970 EVO Plus 1TB", "serial": "S4EWNX0R123456",
            "firmware": "2B2QEXM7", "bus": "NVMe", "size": 1000204886016, "rotational": false,
            "removable": false})"},
        {"nvme-multipath-with-hwmon", "nvme0n1", R"({"name": "nvme0n1",
            "device": "/dev/nvme0n1", "model": "WD_BLACK SN850X 2000GB",
            "serial": "23123K800123", "firmware": "620311WD", "bus": "NVMe",
            "size": 2000398934016, "rotational": false, "removable": false})"},
    };
    for (const auto& c : cases) {
        // Erasing a key that is not there does nothing, so one list of keys serves every kind of
        // disk. What is left is compared exactly, so a new member of diskInfo must go into the
        // expected texts or into this list.
        Json disk = diskInfo(fixture(c.fixture), c.name);
        // The health entries and the verdict have their own tests.
        for (const char* key : {"health", "verdict", "reasons", "reason", "summary", "explained",
                                "temperature", "asleep", "healthHelp"})
            disk.erase(key);
        EXPECT_EQ(plain(disk), nlohmann::json::parse(c.expected)) << c.name;
    }
}

// Without health data a disk says what would give it: udisks2 where it is missing, the host of
// a virtual machine; a loop device over a file has none to give.
TEST(LinuxDisks, WhatWouldGiveTheHealthData) {
    // "help" is a fragment that must occur in the text, so the wording around it may change. A
    // null means that the member must be absent, not merely empty.
    const struct {
        const char *fixture, *name, *help;
    } cases[] = {
        {"nvme-with-hwmon", "nvme0n1", "install udisks2"},
        {"devices-with-and-without-backing", "vdc", "the machine that hosts this one"},
        {"devices-with-and-without-backing", "loop1", nullptr},
    };
    for (const auto& c : cases) {
        const Json disk = diskInfo(fixture(c.fixture), c.name);
        if (c.help)
            EXPECT_NE(disk.value("healthHelp", "").find(c.help), std::string::npos)
                << c.name << ": " << disk.value("healthHelp", "");
        else
            EXPECT_FALSE(disk.contains("healthHelp")) << c.name;
    }
}

// The verdict's table on what Linux shows an ordinary user where udisks2 does not answer: no
// SMART data, so only the temperature rule judges.
TEST(LinuxVerdict, TheTemperatureRuleAndWhyThereIsNoHealthData) {
    // A disk within its limits stays "unknown", not good: 38.85 °C says nothing of its wear. What
    // decided the verdict comes first among the reasons, and the lack of health data follows. Rows
    // that leave "temperature" out expect a disk without that member. The odd fractions come from
    // NVMe's whole kelvins: 360 K - 273.15 = 86.85 °C.
    const struct {
        const char* fixture;
        const char* name;
        const char* verdict;
        std::vector<std::string> reasons;
        std::optional<double> temperature = std::nullopt;
    } cases[] = {
        {"nvme-above-warning-with-hwmon",
         "nvme0n1",
         "caution",
         {"Composite 86.85 °C >= warning threshold 84.85 °C", "no health data without udisks2"},
         86.85},
        // Too cold: the sensor's alarm, below its maximum.
        {"nvme-too-cold-alarm-with-hwmon",
         "nvme0n1",
         "caution",
         {"Composite 1.85 °C: the sensor's alarm is set", "no health data without udisks2"},
         1.85},
        {"nvme-with-hwmon", "nvme0n1", "unknown", {"no health data without udisks2"}, 38.85},
        // The kernel's word that the controller is dead needs no udisks2.
        {"nvme-controller-dead",
         "nvme0n1",
         "bad",
         {"NVMe controller state: dead", "no health data without udisks2"},
         38.85},
        {"sata-with-drivetemp", "sda", "unknown", {"no health data without udisks2"}, 31},
        // Limits of 0 °C, as drives that give none report them: no temperature rule.
        {"sata-drivetemp-limits-zero", "sda", "unknown", {"no health data without udisks2"}, 21},
        {"devices-with-and-without-backing", "sda", "unknown", {"no health data without udisks2"}},
        {"devices-with-and-without-backing", "vdc", "unknown", {"virtual disk: no health data"}},
        {"devices-with-and-without-backing", "loop1", "unknown", {"virtual disk: no health data"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.name);
        const Json disk = diskInfo(fixture(c.fixture), c.name);
        EXPECT_EQ(disk.value("verdict", ""), c.verdict);
        EXPECT_EQ(disk.value("reasons", Json::array()), Json(c.reasons));
        // "reason" must be the same list as one line, joined by "; ", as in "NVMe controller
        // state: dead; no health data without udisks2".
        std::string joined;
        for (const auto& r : c.reasons)
            joined += (joined.empty() ? "" : "; ") + r;
        EXPECT_EQ(disk.value("reason", ""), joined);
        // The doubles are compared exactly, so the value must be the one nearest to the decimal.
        // Dividing the sensor's thousandths once, 86850 / 1000, gives that; a sum in floating
        // point might miss it by the last bit.
        if (c.temperature)
            EXPECT_EQ(disk.value("temperature", 0.0), *c.temperature);
        else
            EXPECT_FALSE(disk.contains("temperature"));
        EXPECT_FALSE(disk.contains("asleep"));
    }
}

// libata cuts a model at 16 characters in /sys; udisks2 gives the whole of it, and when it read
// the drive.
TEST(LinuxDisks, TheWholeModelAndTheTimeOfTheReadingFromUdisks) {
    // The 16 characters end in a blank, which is trimmed, so /sys shows "Samsung SSD 860" with 15.
    // The name from udisks2 is taken only where it goes on from that text; an empty one or one
    // that begins otherwise leaves the short model.
    const struct {
        const char* udisks;
        const char* model;
    } cases[] = {
        {"Samsung SSD 860 EVO 500GB", "Samsung SSD 860 EVO 500GB"},
        {"", "Samsung SSD 860"},
        // Another drive's name is not this one's.
        {"WDC WD20EZRZ-00Z5HB0", "Samsung SSD 860"},
    };
    for (const auto& c : cases) {
        UdisksDrive drive;
        drive.model = c.udisks;
        drive.readAt = "read 4 min ago";
        // The third argument is what udisks2 told of this drive; the tests above leave it out, as
        // where udisks2 does not answer. The time of the reading is expected in every case, even
        // where the model is turned down.
        const Json disk = diskInfo(fixture("sata-with-drivetemp"), "sda", &drive);
        EXPECT_EQ(disk.value("model", ""), c.model) << c.udisks;
        EXPECT_EQ(disk.value("healthRead", ""), "read 4 min ago");
    }
}

TEST(LinuxHealth, SensorsOfTheDiskOnly) {
    // "raw" is the sensor's own number in thousandths of a degree, so 38850 becomes 38.85, and
    // "celsius" repeats it for temperatures only: the controller's state has none. An unset limit
    // is absent, but sda's minimum of 0.0 is kept as a real value. A disk without sensors gives an
    // empty array, not null.
    const struct {
        const char* fixture;
        const char* name;
        const char* expected;
    } cases[] = {
        // The CPU's sensor beside it belongs to no disk. Thresholds of 0 K and 65535 K are the
        // controller's unset ones: no limits.
        {"nvme-with-hwmon", "nvme0n1", R"([
            {"disk": "nvme0n1", "id": "temp1", "name": "Composite", "raw": 38850, "number": "temp1", "monitor": "nvme", "value": 38.85,
             "celsius": 38.85, "max": 84.85, "critical": 84.85, "alarm": false},
            {"disk": "nvme0n1", "id": "temp2", "name": "Sensor 1", "raw": 41850, "number": "temp2", "monitor": "nvme", "value": 41.85,
             "celsius": 41.85},
            {"disk": "nvme0n1", "id": "state", "name": "Controller state",
             "controller": "nvme0", "raw": "live", "value": "live"}])"},
        // The disk hangs on its subsystem; sensor and state belong to the controller.
        {"nvme-multipath-with-hwmon", "nvme0n1", R"([
            {"disk": "nvme0n1", "id": "temp1", "name": "Composite", "raw": 45850, "number": "temp1", "monitor": "nvme", "value": 45.85,
             "celsius": 45.85},
            {"disk": "nvme0n1", "id": "state", "name": "Controller state",
             "controller": "nvme0", "raw": "live", "value": "live"}])"},
        {"sata-with-drivetemp", "sda", R"([
            {"disk": "sda", "id": "temp1", "name": "Temperature", "raw": 31000, "number": "temp1", "monitor": "drivetemp", "value": 31.0, "celsius": 31.0,
             "min": 0.0, "max": 70.0, "lowest": 22.0, "highest": 44.0}])"},
        {"devices-with-and-without-backing", "sda", "[]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plain(healthEntries(c.name, diskHealth(fixture(c.fixture), c.name), {})),
                  nlohmann::json::parse(c.expected))
            << c.fixture;
}

TEST(LinuxHealth, LiftedIntoTheDocumentsOwnList) {
    const Json doc = assembleDocument(linuxQueries(fixture("nvme-with-hwmon"), folderWithSpace),
                                      std::chrono::steady_clock::now() + std::chrono::seconds(5));
    // The count is asserted first because the checks below index the lists. Each entry carries its
    // disk's name, so it can still be matched to the disk once it has left it; the three are the
    // two sensors and the controller's state.
    ASSERT_EQ(doc["disks"].size(), 1u);
    EXPECT_FALSE(doc["disks"][0].contains("health"));
    ASSERT_EQ(doc["health"].size(), 3u);
    EXPECT_EQ(doc["health"][0]["name"], "Composite");
}

TEST(CoreDocument, NvmeHealthLogsAreLiftedIntoTheirOwnList) {
    // Made by hand, with disks numbered by "index", so the lifting is tested apart from the Linux
    // readers. The first disk has an "nvme" object and the second has none.
    ReportQueries queries;
    queries.computer = [] { return Json::object(); };
    queries.disks.push_back({[] {
                                 return Json::parse(R"({"index": 0, "bus": "NVMe",
                                     "nvme": {"disk": 0, "percentageUsed": 3},
                                     "health": [{"disk": 0, "key": "percentageUsed", "raw": 3}]})");
                             },
                             "0", nullptr});
    queries.disks.push_back({[] {
                                 return Json::parse(R"({"index": 1, "bus": "SATA",
                                     "health": [{"disk": 1, "id": 9}]})");
                             },
                             "1", nullptr});
    const Json doc = assembleDocument(std::move(queries),
                                      std::chrono::steady_clock::now() + std::chrono::seconds(5));
    EXPECT_EQ(
        plain(doc["disks"]),
        nlohmann::json::parse(R"([{"index": 0, "bus": "NVMe"}, {"index": 1, "bus": "SATA"}])"));
    // The disk's single object becomes one element of the list, and the SATA disk adds nothing,
    // not even a null. The "health" arrays are joined instead: one entry from each disk makes two.
    EXPECT_EQ(plain(doc["nvme"]), nlohmann::json::parse(R"([{"disk": 0, "percentageUsed": 3}])"));
    EXPECT_EQ(doc["health"].size(), 2u);
}

// What a user means by a volume or a disk is in "volumes" and "disks"; "allVolumes" and
// "allDisks" hold also what names a kind of its own, for a configuration that asks for them.
TEST(CoreDocument, KindsOfTheSystemsOwnMakingAreOnlyInTheAllLists) {
    ReportQueries queries;
    queries.computer = [] { return Json::object(); };
    // The lambda keeps only a pointer, which is enough: it points to a string literal, and
    // literals live as long as the program, so a query that runs later or on another thread still
    // finds its text.
    for (const char* volume :
         {R"({"mountPoint": "/"})", R"({"mountPoint": "/snap/core/1", "kind": "image"})"})
        queries.volumes.emplace_back([volume] { return Json::parse(volume); });
    for (const char* disk :
         {R"({"name": "sda"})", R"({"name": "loop0", "kind": "loop"})",
          R"({"name": "zram0", "kind": "zram", "health": [{"disk": "zram0", "id": "temp1"}]})"})
        queries.disks.emplace_back([disk] { return Json::parse(disk); });
    const Json doc = assembleDocument(std::move(queries),
                                      std::chrono::steady_clock::now() + std::chrono::seconds(5));
    EXPECT_EQ(plain(doc["volumes"]), nlohmann::json::parse(R"([{"mountPoint": "/"}])"));
    EXPECT_EQ(doc["allVolumes"].size(), 2u);
    EXPECT_EQ(plain(doc["disks"]), nlohmann::json::parse(R"([{"name": "sda"}])"));
    // The entries keep their "kind" here, while zram0 has lost its "health" to the document's own
    // list.
    EXPECT_EQ(plain(doc["allDisks"]), nlohmann::json::parse(R"([{"name": "sda"},
        {"name": "loop0", "kind": "loop"}, {"name": "zram0", "kind": "zram"}])"));
    // The one entry belongs to zram0, which is not in "disks": health is gathered from the disks
    // of "allDisks" too, so a reader of the list may meet a name that "disks" does not hold.
    EXPECT_EQ(doc["health"].size(), 1u);
}

TEST(LinuxComputer, OperatingSystemFromOsRelease) {
    // Fixed values in place of what uname gives, so the expected texts hold on whatever machine
    // runs the test.
    const SystemName system{"box", "6.1.0-18-amd64", "x86_64"};
    const struct {
        const char* fixture;
        const char* expected;
    } cases[] = {
        {"os-release-quoted", R"({"name": "box",
            "os": "Fedora Linux 39 \"Workstation\" \\ Edition", "osName": "Fedora Linux",
            "osVersion": "39", "kernel": "6.1.0-18-amd64", "architecture": "x86_64"})"},
        {"os-release-without-pretty-name", R"({"name": "box", "os": "Alpine 3.19.1",
            "osName": "Alpine", "osVersion": "3.19.1", "kernel": "6.1.0-18-amd64",
            "architecture": "x86_64"})"},
        {"hung-mount", R"({"name": "box", "kernel": "6.1.0-18-amd64",
            "architecture": "x86_64"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plain(computerInfo(fixture(c.fixture), system)),
                  nlohmann::json::parse(c.expected))
            << c.fixture;
}
