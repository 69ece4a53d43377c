// The Linux core program started by the plugin's own runner: posix_spawn, the runner's
// socket, its peer check.
#include "runner/PipeRunner.h"
#include "support/JsonDocument.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace talvix;

// Each ASSERT guards a dereference that follows it, so a missing field ends the test instead of
// crashing it.
TEST(CoreThroughTheRunner, DeliversItsDocument) {
    // Three runs in one process, each with a fresh text: something left over from one run can show
    // in the next.
    for (int run = 0; run < 3; ++run) {
        std::string text;
        const auto start = std::chrono::steady_clock::now();
        runner::RunCommand(KYR_PATH, text, 10000, 50);
        // The clock spans the whole call. Being late is only an EXPECT, so the document of a slow
        // run is still checked.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4))
            << "the core bounds its own run";
        const auto doc = support::JsonDocument::parse(text);
        ASSERT_TRUE(doc) << "run " << run << ": " << text;
        const support::JsonValue root = doc->root();
        ASSERT_TRUE(root.isObject());
        ASSERT_TRUE(root.find("program"));
        EXPECT_EQ(root.find("program")->text(), "kyr");
        const auto volumes = root.find("volumes");
        ASSERT_TRUE(volumes && volumes->isArray());
        EXPECT_GT(volumes->size(), 0u) << "every machine has a root file system";
        for (support::JsonValue v : *volumes)
            EXPECT_TRUE(v.find("mountPoint") && v.find("filesystem"));
        // Unlike volumes, an empty disks array passes: the loop below then checks nothing.
        const auto disks = root.find("disks");
        ASSERT_TRUE(disks && disks->isArray());
        for (support::JsonValue d : *disks)
            EXPECT_TRUE(d.find("name") && d.find("device"));
    }
}
