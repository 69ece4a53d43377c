// The Linux core on /sys and /etc trees that a real system, a broken driver or a hostile user
// may give: files that are FIFOs, devices or far too large, numbers past 64 bits, links that
// lead nowhere, and more disks than the run has time for. Each costs only its own value, and
// the document's "incomplete" list says which.
#include "FakeSysTree.h"
#include "LinuxFixtures.h"
#include "document/Document.h"
#include "linux/Readers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace kyr;
using kyr::test::fixture;
using kyr::test::folderWithSpace;
namespace fs = std::filesystem;

namespace {

constexpr auto GENEROUS = std::chrono::seconds(5);
const std::string SDA_DEVICE =
    "/sys/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0";

// A copy of a recorded tree that a case may spoil, removed at the end.
class SpoiltTree {
  public:
    explicit SpoiltTree(const std::string& recorded) {
        char folder[] = "/tmp/kyr-hostile-XXXXXX";
        if (mkdtemp(folder)) root_ = folder;
        fs::copy(fixture(recorded), root_,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    ~SpoiltTree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }
    std::string operator/(const std::string& path) const { return root_ + path; }

  private:
    std::string root_;
};

void makeFifo(const std::string& path) {
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

void linkTo(const std::string& path, const std::string& target) {
    fs::remove(path);
    fs::create_symlink(target, path);
}

// A sparse file: 200 MB that take no room.
void makeHuge(const std::string& path) {
    fs::resize_file(path, 200u << 20);
}

void writeText(const std::string& path, const std::string& text) {
    kyr::test::writeFile(path, text);
}

Json documentOf(const std::string& root) {
    return assembleDocument(linuxQueries(root, folderWithSpace),
                            std::chrono::steady_clock::now() + GENEROUS);
}

// The "incomplete" entries of one part, as "name: reason" with the tree's root cut off.
std::vector<std::string> incomplete(const Json& doc, const std::string& part,
                                    const std::string& root) {
    std::vector<std::string> shown;
    for (const auto& entry : doc["incomplete"]) {
        if (entry["part"] != part) continue;
        std::string name = entry["name"].get<std::string>();
        if (name.compare(0, root.size(), root) == 0) name.erase(0, root.size());
        shown.push_back(name + ": " + entry["reason"].get<std::string>());
    }
    return shown;
}

} // namespace

TEST(HostileSys, AFileThatIsNoValueCostsOnlyItsOwnValue) {
    const struct {
        const char* what;
        std::function<void(const SpoiltTree&)> spoil;
        const char* missingMember; // of the disk
        std::vector<std::string> notes;
    } cases[] = {
        {"a FIFO as the model",
         [](const SpoiltTree& t) { makeFifo(t / (SDA_DEVICE + "/model")); },
         "model",
         {"/sys/block/sda/device/model: not a regular file"}},
        {"/dev/zero as the model",
         [](const SpoiltTree& t) { linkTo(t / (SDA_DEVICE + "/model"), "/dev/zero"); },
         "model",
         {"/sys/block/sda/device/model: not a regular file"}},
        {"a 200 MB model",
         [](const SpoiltTree& t) { makeHuge(t / (SDA_DEVICE + "/model")); },
         "model",
         {"/sys/block/sda/device/model: larger than 8192 bytes"}},
        {"a size whose bytes pass 64 bits",
         [](const SpoiltTree& t) {
             writeText(t / (SDA_DEVICE + "/block/sda/size"), "36028797018963969");
         },
         "size",
         {"/sys/block/sda/size: 36028797018963969 sectors: more bytes than 64 bits hold"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SpoiltTree tree("sata-with-drivetemp");
        c.spoil(tree);
        const Json doc = documentOf(tree.root());
        ASSERT_EQ(doc["disks"].size(), 1u);
        const Json& disk = doc["disks"][0];
        EXPECT_FALSE(disk.contains(c.missingMember));
        for (const char* kept : {"model", "vendor", "size", "rotational", "temperature"})
            EXPECT_TRUE(std::string(kept) == c.missingMember || disk.contains(kept)) << kept;
        EXPECT_EQ(doc["health"].size(), 1u) << "the disk's sensor";
        EXPECT_EQ(incomplete(doc, "file", tree.root()), c.notes);
    }
}

TEST(HostileSys, AFifoAsASensorLimitCostsThatLimitAlone) {
    const SpoiltTree tree("sata-with-drivetemp");
    makeFifo(tree / (SDA_DEVICE + "/hwmon/hwmon3/temp1_max"));
    const Json doc = documentOf(tree.root());
    ASSERT_EQ(doc["health"].size(), 1u);
    EXPECT_EQ(doc["health"][0]["celsius"], 31.0);
    EXPECT_FALSE(doc["health"][0].contains("max"));
    EXPECT_EQ(doc["health"][0]["highest"], 44.0);
    EXPECT_EQ(incomplete(doc, "file", tree.root()),
              std::vector<std::string>{"/sys/class/hwmon/hwmon3/temp1_max: not a regular file"});
}

TEST(HostileSys, AFifoAsOsReleaseCostsTheOperatingSystemAlone) {
    const SpoiltTree tree("os-release-quoted");
    makeFifo(tree / "/etc/os-release");
    const Json computer = documentOf(tree.root())["computer"];
    EXPECT_FALSE(computer.contains("os"));
    EXPECT_TRUE(computer.contains("kernel")) << "what uname tells still comes";
    EXPECT_EQ(incomplete(documentOf(tree.root()), "file", tree.root()),
              std::vector<std::string>{"/etc/os-release: not a regular file"});
}

TEST(HostileSys, LinksThatLeadNowhereAreNoDisks) {
    const SpoiltTree tree("sata-with-drivetemp");
    fs::create_symlink("../devices/gone/block/sdb", tree / "/sys/block/sdb");
    fs::create_symlink("sdc", tree / "/sys/block/sdc"); // a loop of its own
    fs::create_symlink("sde", tree / "/sys/block/sdd");
    fs::create_symlink("sdd", tree / "/sys/block/sde");
    EXPECT_EQ(diskNames(tree.root()), std::vector<std::string>{"sda"});
}

// Out of time, the document is decided: every disk that /sys lists is there, the ones not read
// say so in their verdict, and the "incomplete" list names them.
TEST(HostileSys, DisksNotReadInTimeAreListedAsSuch) {
    const std::string root = kyr::test::scratchFolder("kyr-many");
    ASSERT_FALSE(root.empty());
    kyr::test::writeFakeSys(root, 40);
    // The deadline has passed before any query runs.
    const Json doc = assembleDocument(linuxQueries(root, folderWithSpace),
                                      std::chrono::steady_clock::now() - std::chrono::seconds(1));
    const auto names = diskNames(root);
    fs::remove_all(root);
    ASSERT_EQ(names.size(), 40u);
    ASSERT_EQ(doc["disks"].size(), 40u);
    for (size_t i = 0; i < 40; ++i) {
        const Json& disk = doc["disks"][i];
        EXPECT_EQ(disk["name"], names[i]);
        EXPECT_EQ(disk["device"], "/dev/" + names[i]);
        EXPECT_EQ(disk["verdict"], "unknown");
        EXPECT_EQ(disk["reasons"], Json::array({"no answer within the core's time"}));
    }
    EXPECT_EQ(incomplete(doc, "disk", "").size(), 40u);
    EXPECT_EQ(incomplete(doc, "computer", ""),
              std::vector<std::string>{"computer: no answer within the core's time"});
}
