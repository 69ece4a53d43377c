// The configuration we ship, on recorded documents of our core program: one captured from
// kyr.exe --print under Wine, one written for a machine with two disks and health data.
#include "TreeFixture.h"

#include <fstream>
#include <sstream>

using namespace talvix;
using namespace talvix::tree;
using talvix::test::runnerDouble;
using talvix::test::TreeTest;

namespace {

using Names = std::vector<std::string>;

std::string readSource(const std::string& relative) {
    std::ifstream in(std::string(TALVIX_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST_F(TreeTest, DefaultConfigurationOnAMachineWithTwoDisks) {
    auto t = build(readSource("dist/talvix.json"), readSource("tests/fixtures/kyr-two-disks.json"));
    EXPECT_EQ(runnerDouble().calls.size(), 1u) << "every list shares one run";
    EXPECT_EQ(runnerDouble().calls[0].timelimit, 5000);
    EXPECT_EQ(listing(*t, "\\Local"),
              (Names{"Computer", "Volumes", "Disks", "Health", "~UPDATE~"}));
    EXPECT_EQ(listing(*t, "\\Local\\Volumes"), (Names{"C System", "D Data", "E", "~UPDATE~"}));
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\C System"), "120") << "free GiB";
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\D Data"), "1500");
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\E"), "") << "an empty drive shows no value";
    EXPECT_EQ(listing(*t, "\\Local\\Disks"),
              (Names{"0 Samsung SSD 970 EVO 500GB", "1 WDC WD20EZRZ-00Z5HB0", "~UPDATE~"}));
    EXPECT_EQ(value(*t, "\\Local\\Disks\\0 Samsung SSD 970 EVO 500GB"), "500.11") << "GB";
    EXPECT_EQ(listing(*t, "\\Local\\Health"),
              (Names{"0 194 Temperature", "1 5 Reallocated Sectors Count", "1 9 Power-On Hours",
                     "1 194 Temperature", "~UPDATE~"}));
    EXPECT_EQ(value(*t, "\\Local\\Health\\0 194 Temperature"), "38");
    EXPECT_EQ(value(*t, "\\Local\\Health\\1 194 Temperature"), "32") << "the raw value's low byte";
    EXPECT_EQ(value(*t, "\\Local\\Health\\1 9 Power-On Hours"), "1168") << "in days";
    EXPECT_EQ(value(*t, "\\Local\\Computer\\This computer"), "Windows 10.0.19045");

    const Resolved action = resolve(*t, "\\Local\\Computer\\This computer");
    EXPECT_TRUE(action.canUpdate) << "the item with an action";
    EXPECT_EQ(action.execParams, (StringList{"volumes", "disks and health"}));
}

TEST_F(TreeTest, DefaultConfigurationUnderWine) {
    auto t = build(readSource("dist/talvix.json"), readSource("tests/fixtures/kyr-wine.json"));
    EXPECT_EQ(listing(*t, "\\Local"), (Names{"Computer", "Volumes", "Disks", "~UPDATE~"}))
        << "no health data, no health section";
    const Names volumes = listing(*t, "\\Local\\Volumes");
    ASSERT_GE(volumes.size(), 2u);
    EXPECT_EQ(volumes.front(), "C");
    EXPECT_NE(value(*t, "\\Local\\Volumes\\C"), "");
}
