// The real module in a host that unmasks invalid operation, division by zero and overflow, as
// Pascal programs do, and in one that unmasks overflow alone, as Double Commander for Windows'
// UI thread does: calibrations that fail in each of these ways and numbers beyond the double
// range neither trap nor change the host's mode, and show what they should.
#include "CrashReport.h"
#include "HostWindow.h"
#include "PluginFolder.h"
#include "PropertiesProbe.h"
#include "Session.h"

#include "support/FpuMode.h"
#include "support/WideText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace talvix;
using support::WideString;
using talvix::test::hostPath;
using talvix::test::PluginFolder;
using talvix::test::utf8;
using talvix::test::wide;

namespace {

const char* CONFIG = R"json({"lists": [{"id": "Calib", "cmd": ["r"], "timelimit": 10000,
  "waittimer": 20, "contents": [{"path": ["items"], "primary": ["id"], "display": "value",
  "calibration": [{"pattern": "^over$", "expression": "$VALUE^400"},
                  {"pattern": "^zero$", "expression": "$VALUE^(0-0.5)"},
                  {"pattern": "^invalid$", "expression": "SQRT(0-$VALUE)"},
                  {"pattern": "", "expression": "$VALUE*2"}],
  "values": [{"id": "id"}, {"id": "value"}]}]}]})json";

struct Expected {
    const char* name;
    const char* value;
    DWORD size;
};

#ifdef _WIN32
constexpr char LINE_END[] = "\r\n";
#else
constexpr char LINE_END[] = "\n";
#endif

// The exceptions a host unmasks.
constexpr unsigned PASCAL_HOST =
    support::FPU_INVALID | support::FPU_ZERO_DIVIDE | support::FPU_OVERFLOW;
constexpr unsigned OVERFLOW_ONLY = support::FPU_OVERFLOW;

class PascalHostTest : public ::testing::TestWithParam<unsigned> {
  protected:
    void SetUp() override {
        host::setRequestEcho(false);
        host::reportCrashes(); // a trap ends the program with its code, not in a debugger
        support::unmaskFpuExceptions(GetParam());
        host_ = support::currentFpuWords();
        folder.writeFile("talvix.json", CONFIG);
    }

    void expectTheHostsMode(const std::string& after) const {
        EXPECT_EQ(support::currentFpuWords(), host_) << "after " << after;
    }

    // Every way the host reads the section's items: the listing, the Value column, copy-out
    // and (with a display) the properties window.
    void expectSection(const std::string& document, const std::vector<Expected>& expected) {
        std::string line = document;
        std::replace(line.begin(), line.end(), '\n', ' '); // one message
        folder.installFakeCore("connect\nwrite " + line + "\n");
        host::Plugin& p = folder.load();
        expectTheHostsMode("loading");

        std::vector<Expected> listed;
        std::vector<std::string> names;
        std::vector<DWORD> sizes;
        WIN32_FIND_DATAW fd;
        WideString path = hostPath("\\Local\\Calib");
        HANDLE h = p.FsFindFirstW(path.data(), &fd);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << "the section is there";
        do {
            names.push_back(utf8(fd.cFileName));
            sizes.push_back(fd.nFileSizeLow);
        } while (p.FsFindNextW(h, &fd));
        p.FsFindClose(h);
        expectTheHostsMode("listing");
        ASSERT_EQ(names.size(), expected.size() + 1);

        for (size_t i = 0; i < expected.size(); ++i) {
            const Expected& e = expected[i];
            EXPECT_EQ(names[i], e.name);
            EXPECT_EQ(sizes[i], e.size) << e.name;
            const std::string itemName = std::string("\\Local\\Calib\\") + e.name;
            WideString item = hostPath(itemName);

            WCHAR value[256] = {};
            EXPECT_EQ(p.FsContentGetValueW(item.data(), 0, 0, value, sizeof value, 0), 11);
            EXPECT_EQ(utf8(value), e.value);
            expectTheHostsMode("the Value column of " + itemName);

            const std::string localName = folder.path("copy.txt");
            WideString local = wide(localName);
            std::filesystem::remove(test::fsPath(localName));
            EXPECT_EQ(p.FsGetFileW(item.data(), local.data(), 0, nullptr), 0);
            std::ifstream in(test::fsPath(localName), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            const std::string valueLine = "Value: " + std::string(e.value) + LINE_END;
            EXPECT_NE(bytes.str().find(valueLine), std::string::npos) << bytes.str();
            expectTheHostsMode("copying out " + itemName);

#ifdef _WIN32
            const bool windowsShow = window.handle() != nullptr; // with a display
#else
            const bool windowsShow = true; // through the stand-in's extension interface
#endif
            if (windowsShow) {
                const host::PropertiesView v = host::showProperties(p, window.handle(), item);
                EXPECT_EQ(v.result, 0);
                EXPECT_NE(std::find(v.lines.begin(), v.lines.end(),
                                    wide("Value: " + std::string(e.value))),
                          v.lines.end());
                expectTheHostsMode("the properties of " + itemName);
            }
        }
    }

    const support::FpuScope testProgramsMode_; // given back after the test
    support::FpuWords host_;
    host::HostWindow window;
    PluginFolder folder;
};

} // namespace

TEST_P(PascalHostTest, CalibrationsThatFailKeepTheRawValue) {
    expectSection(
        R"({"items": [{"id": "over", "value": 10}, {"id": "zero", "value": 0},
                                {"id": "invalid", "value": 4}, {"id": "ok", "value": 21}]})",
        {{"over", "10", 10}, {"zero", "0", 0}, {"invalid", "4", 4}, {"ok", "42", 42}});
}

TEST_P(PascalHostTest, NumbersBeyondTheDoubleRangeShowAsWritten) {
    expectSection(R"({"items": [{"id": "huge", "value": 1e400}, {"id": "ok", "value": 21},
                                {"id": "negative", "value": -1E+400}]})",
                  {{"huge", "1e400", 0}, {"ok", "42", 42}, {"negative", "-1E+400", 0}});
}

INSTANTIATE_TEST_SUITE_P(HostModes, PascalHostTest, ::testing::Values(PASCAL_HOST, OVERFLOW_ONLY),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return info.param == OVERFLOW_ONLY ? "OverflowOnly" : "PascalHost";
                         });
