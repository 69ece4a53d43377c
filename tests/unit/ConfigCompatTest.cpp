// Configurations written before units, labels and templates existed build exactly the tree they
// built then: every folder's names, sizes and values and every entry's properties, compared
// with what the code of that time wrote (tests/fixtures/compat/*.tree), on copies of the core
// documents of that time.
#include "TreeFixture.h"

#include "plugin/ValueSize.h"

#include <fstream>
#include <sstream>

using namespace talvix;
using namespace talvix::tree;
using talvix::test::runnerDouble;
using talvix::test::TreeTest;

namespace {

using talvix::test::readSource;

} // namespace

// Everything a host can see of a tree, folder by folder.
class CompatDump : public TreeTest {
  protected:
    // Starts at the root path "\" and gathers the whole tree into one string, so that a single
    // comparison covers names, sizes, values and properties in their order.
    static std::string dump(tdtDriveInfoList& t) {
        std::string out;
        walk(t, "\\", out);
        return out;
    }

  private:
    // Goes depth first. The tree holds one current position, which gotoPath and findFirst move, so
    // a folder's children are copied into entries before anything is resolved or a subfolder is
    // walked.
    static void walk(tdtDriveInfoList& t, const std::string& folder, std::string& out) {
        std::vector<std::pair<std::string, bool>> entries;
        out += "folder " + folder + "\n";
        // A folder that cannot be entered still leaves its "folder" line, with no entries under
        // it, so the failure shows in the comparison.
        if (!t.gotoPath(folder)) return;
        TPathLevel level;
        bool command = false;
        for (bool more = t.findFirst(level, command); more; more = t.findNext(level, command)) {
            std::string size;
#ifdef TALVIX_COMPAT_BEFORE_UNITS
            size = std::to_string(plugin::sizeFromValue(t.getCurrentPositionValue()));
#else
            // The item's own size wins, a size of 0 included; without one, the size is worked out
            // from the shown value.
            const auto big = t.getCurrentPositionSize();
            size = std::to_string(big ? *big : plugin::sizeFromValue(t.getCurrentPositionValue()));
#endif
            out += "  " + t.getCurrentPositionString() + " | " + size + " | " +
                   t.getCurrentPositionValue() + "\n";
            // What is neither a section nor a command counts as a folder to walk later.
            entries.emplace_back(t.getCurrentPositionString(),
                                 level != TPathLevel::plSection && !command);
        }
        for (const auto& [name, isFolder] : entries) {
            const std::string path = folder + name;
            const Resolved r = resolve(t, path);
            out += "entry " + path + " | " + (r.result ? "found" : "none") +
                   (r.isCmd ? " command" : "") + (r.canUpdate ? " action" : "") + " | " + r.value +
                   "\n";
            for (const std::string& line : r.sl)
                out += "    " + line + "\n";
            // The added backslash keeps the rule that folder ends in one, which lets folder + name
            // form a path.
            if (isFolder) walk(t, path + "\\", out);
        }
    }
};

TEST_F(CompatDump, ConfigurationsOfBeforeGiveTheSameTrees) {
    const struct {
        const char* config;
        const char* document;
        const char* expected;
    } cases[] = {
        {"talvix-old.json", "kyr-two-disks.json", "windows-two-disks.tree"},
        {"talvix-old.json", "kyr-ata-and-nvme.json", "windows-ata-and-nvme.tree"},
        {"talvix-old.json", "kyr-wine.json", "windows-wine.tree"},
        {"talvix-linux-old.json", "kyr-linux-two-disks.json", "linux-two-disks.tree"},
        {"talvix-linux-old.json", "kyr-linux-vm.json", "linux-vm.tree"},
        // The old configurations on documents that carry the members added since.
        {"talvix-old.json", "kyr-ata-and-nvme-verdicts.json", "windows-verdicts.tree"},
        {"talvix-linux-old.json", "kyr-linux-verdicts.json", "linux-verdicts.tree"},
    };
    for (const auto& c : cases) {
        // Clears what the case before left in the shared runner double.
        runnerDouble().reset();
        auto t = build(readSource(std::string("tests/fixtures/compat/") + c.config),
                       readSource(std::string("tests/fixtures/compat/") + c.document));
        const std::string got = dump(*t);
        const std::string expectedPath = std::string("tests/fixtures/compat/") + c.expected;
        // With this variable set, the test writes the expected files and compares nothing. Binary
        // mode keeps "\n" as it is on Windows, so the files stay equal to the dump byte for byte.
        if (std::getenv("TALVIX_WRITE_COMPAT") != nullptr) {
            std::ofstream(std::string(TALVIX_SOURCE_DIR) + "/" + expectedPath, std::ios::binary)
                << got;
            continue;
        }
        EXPECT_EQ(got, readSource(expectedPath)) << c.config << " on " << c.document;
    }
}
