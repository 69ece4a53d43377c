// Builds trees from a configuration text and canned core outputs (through the runner double).
#pragma once

#include "RunnerDouble.h"
#include "support/NumberFormat.h"
#include "tree/DataStorage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace talvix::test {

// A file of the source tree, whole ("dist/talvix.json").
inline std::string readSource(const std::string& relative) {
    std::ifstream in(std::string(TALVIX_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        runnerDouble().reset();
        support::setDefaultNumberFormat({"."});
    }
    void TearDown() override {
        runnerDouble().reset();
        support::setDefaultNumberFormat({"."});
        std::remove(configPath().c_str());
    }

    static std::string configPath() {
        return ::testing::TempDir() + "talvix-tree-test-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
    }

    // A tree from this configuration, every core run answering with output.
    std::unique_ptr<tree::tdtDriveInfoList> build(const std::string& config,
                                                  const std::string& output = "{}") {
        {
            std::ofstream out(configPath(), std::ios::binary | std::ios::trunc);
            out << config;
        }
        if (!runnerDouble().respond) runnerDouble().always(output);
        return tree::tdtDriveInfoList::dtGetDriveInfoList("C:\\plugin\\core\\kyr.exe",
                                                          configPath());
    }

    // The names a folder lists, in order.
    static std::vector<std::string> listing(tree::tdtDriveInfoList& t, const std::string& path) {
        std::vector<std::string> names;
        if (!t.gotoPath(path)) return {"(no such folder)"};
        tree::TPathLevel level;
        bool command;
        for (bool more = t.findFirst(level, command); more; more = t.findNext(level, command))
            names.push_back(t.getCurrentPositionString());
        return names;
    }

    // Everything getPath gives for a path. The outputs start stale, so that a test sees
    // what getPath really sets.
    struct Resolved {
        bool result;
        tree::StringList sl;
        bool canUpdate, tryExec, isCmd;
        tree::StringList execParams;
        std::string value;
    };
    static Resolved resolve(tree::tdtDriveInfoList& t, const std::string& path,
                            bool tryExec = false, tree::StringList params = {"in"}) {
        Resolved r{};
        r.sl = {"stale"};
        r.canUpdate = r.isCmd = true;
        r.value = "stale";
        r.tryExec = tryExec;
        r.execParams = std::move(params);
        r.result = t.getPath(path, r.sl, r.canUpdate, r.tryExec, r.execParams, r.value, r.isCmd);
        return r;
    }

    static std::vector<std::string> lines(tree::tdtDriveInfoList& t, const std::string& path) {
        return resolve(t, path).sl;
    }

    // The value of a path that must resolve.
    static std::string value(tree::tdtDriveInfoList& t, const std::string& path) {
        const Resolved r = resolve(t, path);
        EXPECT_TRUE(r.result) << path;
        return r.value;
    }
};

} // namespace talvix::test
