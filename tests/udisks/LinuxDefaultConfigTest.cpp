// The Linux default configuration on the Linux core's own document, made inside the test from a
// recorded /sys tree (tests/fixtures/linux) and the recorded udisks2 daemon: what the tree
// shows is what today's core says, and the README's summaries are among it.
#include "LinuxFixtures.h"
#include "ReadmeExamples.h"
#include "RecordedBus.h"
#include "TreeFixture.h"
#include "document/Document.h"
#include "linux/Readers.h"

#include "../unit/DocumentMembers.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

using talvix::test::TreeTest;

namespace {

using talvix::test::readSource;

const std::string DEG = "\xC2\xB0"
                        "C";

} // namespace

TEST_F(TreeTest, LinuxDefaultConfigurationOnTheCoresOwnDocument) {
    kyr::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    kyr::test::RecordedUdisks udisks(bus.address(), "recorded");
    ASSERT_TRUE(udisks.ready()) << "the recorded udisks2 did not start";
    const kyr::Json document = kyr::assembleDocument(
        kyr::linuxQueries(kyr::test::fixture("devices-with-and-without-backing"),
                          kyr::test::folderWithSpace, bus.address()),
        std::chrono::steady_clock::now() + std::chrono::minutes(5));
    auto t = build(readSource("dist/talvix-linux.json"), kyr::documentText(document));
    EXPECT_EQ(
        listing(*t, "\\Local\\Disks"),
        (std::vector<std::string>{"sda WDC WD20EZRZ-00Z5HB0", "sdb Ultra Fit", "vdc", "~UPDATE~"}));
    const struct {
        const char* path;
        std::string shown;
    } values[] = {
        {"Disks\\sda WDC WD20EZRZ-00Z5HB0", "Health good, 1.8 TiB, 31 " + DEG},
        // No size: nothing is left of it between the health and the temperature.
        {"Disks\\sdb Ultra Fit", "Caution: 8 pending sectors, 36 " + DEG},
        {"Disks\\vdc", "Health unknown, 20 GiB"},
        {"Health\\sda C2 Temperature", "31 " + DEG},
        {"Health\\sda 09 Power-On Hours", "21,345 hours"},
        {"Health\\sdb C5 Current Pending Sector Count", "8"},
    };
    for (const auto& v : values)
        EXPECT_EQ(value(*t, std::string("\\Local\\") + v.path), v.shown) << v.path;
    const auto sdb = lines(*t, "\\Local\\Disks\\sdb Ultra Fit");
    for (const std::string& line :
         {std::string("Health = Caution"),
          std::string("Reason 1 = 8 pending sectors: sectors the drive could not read; it "
                      "replaces them when they are next written. What to do: back up what "
                      "matters now, and watch whether the count grows"),
          std::string("Reason 2 = 8 uncorrectable sectors: sectors the drive found unreadable "
                      "in its own scan. What to do: back up what matters now, and watch whether "
                      "the count grows")})
        EXPECT_TRUE(std::find(sdb.begin(), sdb.end(), line) != sdb.end()) << line;
    EXPECT_EQ(t->findItem("\\Local\\Disks\\sdb Ultra Fit")->verdict, "caution");

    // Each disk's value leads with a summary the README gives as its example.
    const auto summaries = talvix::test::readmeSummaries();
    EXPECT_EQ(summaries.size(), 4u);
    for (const std::string& name : listing(*t, "\\Local\\Disks")) {
        if (name == "~UPDATE~") continue;
        const std::string shown = value(*t, "\\Local\\Disks\\" + name);
        EXPECT_TRUE(std::any_of(
            summaries.begin(), summaries.end(),
            [&](const std::string& s) { return shown == s || shown.rfind(s + ", ", 0) == 0; }))
            << name << " shows \"" << shown << "\", which the README does not name";
    }
}

// An NVMe disk whose hardware monitor gives its temperatures and whose udisks2 gives its health
// log: the sensors' figures and the log's in their units, the log's verdict in the summary.
TEST_F(TreeTest, LinuxDefaultConfigurationOnAnNvmeWithSensorsAndItsHealthLog) {
    kyr::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    kyr::test::RecordedUdisks udisks(bus.address(), "recorded");
    ASSERT_TRUE(udisks.ready()) << "the recorded udisks2 did not start";
    const kyr::Json document =
        kyr::assembleDocument(kyr::linuxQueries(kyr::test::fixture("nvme-with-hwmon"),
                                                kyr::test::folderWithSpace, bus.address()),
                              std::chrono::steady_clock::now() + std::chrono::minutes(5));
    auto t = build(readSource("dist/talvix-linux.json"), kyr::documentText(document));
    const std::string disk = "\\Local\\Disks\\nvme0n1 Samsung SSD 970 EVO Plus 1TB";
    const struct {
        std::string path;
        std::string shown;
    } values[] = {
        {disk, "Bad: spare below threshold, 931.5 GiB, 39 " + DEG},
        {"\\Local\\Health\\nvme0n1 temp1 Composite", "38.9 " + DEG},
        {"\\Local\\Health\\nvme0n1 02 Temperature", "39 " + DEG},
        {"\\Local\\Health\\nvme0n1 03 Available Spare", "5 %"},
        {"\\Local\\Health\\nvme0n1 05 Percentage Used", "97 %"},
        {"\\Local\\Health\\nvme0n1 07 Data Written", "312 GiB"},
        {"\\Local\\Health\\nvme0n1 0C Power-On Hours", "8,123 hours"},
        {"\\Local\\Health\\nvme0n1 Controller state", "live"},
    };
    for (const auto& v : values)
        EXPECT_EQ(value(*t, v.path), v.shown) << v.path;
    EXPECT_EQ(t->findItem(disk)->verdict, "bad");
    const auto shown = lines(*t, disk);
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), "Health = Bad") != shown.end());
}

// Every member of the Linux core's documents, on each recorded tree with the recorded udisks2,
// is one of the table of members, in the object the table gives it.
TEST_F(TreeTest, TheLinuxCoresDocumentsHoldOnlyTheTablesMembers) {
    kyr::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    kyr::test::RecordedUdisks udisks(bus.address(), "recorded");
    ASSERT_TRUE(udisks.ready()) << "the recorded udisks2 did not start";
    std::vector<std::string> trees;
    for (const auto& f : std::filesystem::directory_iterator(kyr::test::fixture("")))
        if (f.is_directory() && f.path().filename() != "hung-mount")
            trees.push_back(f.path().filename().string());
    ASSERT_GT(trees.size(), 10u);
    for (const std::string& tree : trees) {
        const kyr::Json document = kyr::assembleDocument(
            kyr::linuxQueries(kyr::test::fixture(tree), kyr::test::folderWithSpace, bus.address()),
            std::chrono::steady_clock::now() + std::chrono::minutes(5));
        EXPECT_EQ(talvix::test::membersOutsideTheTable(document), std::vector<std::string>{})
            << tree;
    }
}
