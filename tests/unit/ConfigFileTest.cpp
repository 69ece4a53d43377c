/*
 * Checks how a configuration file comes to be and how its absence is explained, using real files
 * in a temporary folder. Each table row states which of the two files exist beforehand; the test
 * puts the folder in that state, calls the function and compares the bytes on disk or the text
 * returned. The rows of one test share one folder, so each must start by removing both files.
 * prepareConfiguration is the call that may write, while whyNoConfiguration is run on a folder
 * that has not been prepared.
 */
#include "config/ConfigFile.h"
#include "support/FileRead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace talvix::config;
namespace fs = std::filesystem;

namespace {

// A plugin folder of its own per test, removed afterwards.
class ConfigFolder : public ::testing::Test {
  protected:
    // The folder is named after the running test, so tests don't meet in it. It is removed before
    // it is made, because a run that was cut short may have left files behind.
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("talvix-config-") + test->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Appending an empty path leaves a separator at the end, so a file name can be added by plain
    // string concatenation.
    std::string dir() const { return (dir_ / "").string(); }
    void write(const char* name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // Gives no value for a file that is not there and an empty string for an empty one; the table
    // relies on that difference.
    std::optional<std::string> read(const char* name) const {
        return talvix::support::readFileShared((dir_ / name).string());
    }

  private:
    fs::path dir_;
};

// In the three optional members nullopt means that the file does not exist, while "" means that it
// exists with no bytes. An emptied configuration thus counts as present and is not replaced by the
// sample.
struct Case {
    const char* what;
    std::optional<std::string> sample;   // talvix.sample.json before the call
    std::optional<std::string> existing; // talvix.json before the call
    std::optional<std::string> expected; // talvix.json after it
};

const Case CASES[] = {
    {"first use: the sample becomes the configuration", "{\"lists\": [1]}\r\n", std::nullopt,
     "{\"lists\": [1]}\r\n"},
    {"an edited file is kept", "{\"lists\": [1]}", "{\"lists\": [2]}", "{\"lists\": [2]}"},
    {"an emptied file is kept", "{\"lists\": [1]}", "", ""},
    {"an empty sample is copied as it is", "", std::nullopt, ""},
    {"no sample: nothing is made", std::nullopt, std::nullopt, std::nullopt},
    {"no sample, an own file: it is kept", std::nullopt, "{}", "{}"},
};

} // namespace

TEST_F(ConfigFolder, SampleIsCopiedOnlyWhereNoConfigurationExists) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        fs::remove(dir() + CONFIG_FILE);
        fs::remove(dir() + SAMPLE_FILE);
        if (c.sample) write(SAMPLE_FILE, *c.sample);
        if (c.existing) write(CONFIG_FILE, *c.existing);
        // The path comes back even when there is neither a sample nor a configuration, so a
        // returned path doesn't prove that the file exists.
        EXPECT_EQ(prepareConfiguration(dir()), dir() + CONFIG_FILE);
        EXPECT_EQ(read(CONFIG_FILE), c.expected);
        // A second use finds the file and changes nothing, even when the sample has changed.
        if (c.sample) write(SAMPLE_FILE, "{\"newer\": true}");
        prepareConfiguration(dir());
        EXPECT_EQ(read(CONFIG_FILE), c.expected);
    }
}

// What an empty drive says about its configuration: the file, the folder and what to do; nothing
// where the file gives a configuration.
TEST_F(ConfigFolder, WhyThereIsNoConfiguration) {
    struct Why {
        const char* what;
        std::optional<std::string> sample, existing;
        std::vector<std::string> said; // each in the text; none: the text is empty
    };
    const std::string folder = dir();
    // The refused copy needs no write-protected folder: a sample lying beside no configuration,
    // without a call to prepareConfiguration, is the state such a refusal leaves. The member
    // "Lists" counts as no lists because names are case-sensitive, whereas ["x"] is a
    // configuration, though no element of it is a data list.
    const Why cases[] = {
        {"the copy was refused",
         "{}",
         std::nullopt,
         {"talvix.json is missing in " + folder, "cannot be made there from talvix.sample.json",
          "may not be written to", "Copy talvix.sample.json to talvix.json"}},
        {"neither file",
         std::nullopt,
         std::nullopt,
         {"talvix.json is missing in " + folder, "no talvix.sample.json"}},
        {"no lists",
         "{}",
         R"({"Lists": [1]})",
         {"talvix.json in " + folder + " holds no data lists", "talvix-check"}},
        {"not JSON", std::nullopt, "{", {"talvix.json in " + folder, "talvix-check"}},
        {"a configuration", std::nullopt, R"({"lists": [1]})", {}},
        {"a configuration without data lists", std::nullopt, R"({"lists": ["x"]})", {}},
    };
    for (const Why& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir() + CONFIG_FILE);
        fs::remove(dir() + SAMPLE_FILE);
        if (c.sample) write(SAMPLE_FILE, *c.sample);
        if (c.existing) write(CONFIG_FILE, *c.existing);
        const std::string why = whyNoConfiguration(dir() + CONFIG_FILE);
        // With nothing listed, the loop below would check nothing, so the empty text needs a check
        // of its own.
        if (c.said.empty()) {
            EXPECT_EQ(why, "");
        }
        for (const std::string& part : c.said)
            EXPECT_NE(why.find(part), std::string::npos) << why << "\nlacks: " << part;
    }
}
