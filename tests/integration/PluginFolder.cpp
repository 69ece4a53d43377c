/*
 * Builds a throwaway folder under the system's temporary directory with a copy of the built module
 * in it, loads that copy on demand and removes the folder at the end. Relative names are appended
 * to dir_ as text, and fsPath turns the joined UTF-8 into a file system path. The first load()
 * also initialises the plugin, later calls return the same one, and the destructor unloads it
 * before deleting.
 */
#include "PluginFolder.h"

#include "CoreFolder.h"
#include "Session.h"
#include "support/ModulePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

namespace talvix::test {

namespace {

// Tells apart the folders of one process; the process id in the name tells apart test programs
// running side by side.
std::atomic<int> counter{0};

std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

const char* moduleFileName() {
#ifdef _WIN32
    return sizeof(void*) == 8 ? "Talvix.wfx64" : "Talvix.wfx";
#else
    return "Talvix.wfx";
#endif
}

std::string binDirectory() {
    return support::ownModuleDirectory();
}

PluginFolder::PluginFolder() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("talvix-test-" + std::to_string(currentProcessId()) + "-" + std::to_string(counter++));
    // Joining an empty name leaves a trailing separator, which the text joins with relative names
    // rely on.
    dir_ = utf8Of(dir / "");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "core");
    copyIn(binDirectory() + moduleFileName(), moduleFileName());
}

PluginFolder::~PluginFolder() {
    // Unloading comes first: Windows does not delete the file of a loaded library.
    plugin_.unload();
    // With an error code a failed removal leaves the folder behind; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(fsPath(dir_), ignored);
}

void PluginFolder::writeFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(fsPath(dir_ + relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PluginFolder::copyIn(const std::string& source, const std::string& relative) const {
    std::filesystem::copy_file(fsPath(source), fsPath(dir_ + relative),
                               std::filesystem::copy_options::overwrite_existing);
}

void PluginFolder::installFakeCore(const std::string& behaviour) const {
    copyIn(binDirectory() + TALVIX_FAKECORE_FILE, std::string("core/") + coreFileName());
    setBehaviour(behaviour);
}

void PluginFolder::setBehaviour(const std::string& behaviour) const {
    writeFile("core/behaviour.txt", behaviour);
}

int PluginFolder::coreStarts() const {
    std::ifstream in(fsPath(dir_ + "core/starts.log"));
    int n = 0;
    // One line stands for one start; a log that does not exist yet gives 0.
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

std::string PluginFolder::path(const std::string& relative) const {
    return utf8Of(fsPath(dir_ + relative).make_preferred());
}

std::string PluginFolder::corePath() const {
    return path(std::string("core/") + coreFileName());
}

host::Plugin& PluginFolder::load() {
    if (plugin_.module == nullptr) {
        EXPECT_TRUE(plugin_.load(dir_ + moduleFileName()))
            << "cannot load the module: " << host::loadError();
        // The tests find this number again as pluginNr in the recorded requests.
        host::initPlugin(plugin_, 3);
    }
    return plugin_;
}

support::WideString wide(const std::string& utf8) {
    return support::widen(utf8);
}

std::string utf8(const WCHAR* text) {
    return support::narrow(text);
}

support::WideString hostPath(const std::string& backslashed) {
    std::string path = backslashed;
    std::replace(path.begin(), path.end(), '\\', host::HOST_STYLE.separator);
    return support::widen(path);
}

} // namespace talvix::test
