/*
 * Puts one temporary file into each starting state of a table, calls writeFile on it and checks
 * both the returned FileWrite and the bytes readFileShared then finds. The rows share one path, so
 * each pass first clears what the row before left. Afterwards the same path serves createNewFile
 * and a write that must fail.
 */
#include "support/FileCreate.h"
#include "support/FileRead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace talvix::support;
namespace fs = std::filesystem;

namespace {

struct Case {
    const char* what;
    bool exists, readOnly, replace;
    FileWrite result;
    const char* after; // the file's bytes after the call
};

// The old text is longer than "new", so a replacement that did not cut the file would show its
// tail.
const Case CASES[] = {
    {"new", false, false, false, FileWrite::written, "new"},
    {"new, replace allowed", false, false, true, FileWrite::written, "new"},
    {"existing", true, false, false, FileWrite::exists, "older and longer"},
    {"existing, replace", true, false, true, FileWrite::written, "new"},
    {"read-only", true, true, false, FileWrite::exists, "older and longer"},
    {"read-only, replace", true, true, true, FileWrite::written, "new"},
};

} // namespace

TEST(FileCreate, WritesNewFilesAndReplacesOnlyWhenAllowed) {
    const fs::path file = fs::temp_directory_path() / "talvix-filecreate.txt";
    const auto writable = [&] {
        std::error_code ignored;
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ignored);
    };
    for (const Case& c : CASES) {
        // A row may leave the file read-only, which can stop its removal on Windows.
        writable();
        fs::remove(file);
        if (c.exists) {
            std::ofstream(file, std::ios::binary) << "older and longer";
            if (c.readOnly) fs::permissions(file, fs::perms::owner_write, fs::perm_options::remove);
        }
        EXPECT_EQ(writeFile(file.string(), "new", c.replace), c.result) << c.what;
        EXPECT_EQ(readFileShared(file.string()), std::optional<std::string>(c.after)) << c.what;
    }
    writable();
    fs::remove(file);
    EXPECT_TRUE(createNewFile(file.string(), "x"));
    EXPECT_FALSE(createNewFile(file.string(), "y"));
    EXPECT_EQ(readFileShared(file.string()), std::optional<std::string>("x"));
    fs::remove(file);
    // The file is gone, so this path has no parent folder, and allowing replacement does not help.
    EXPECT_EQ(writeFile((file / "no-such-folder" / "x").string(), "x", true), FileWrite::failed);
}
