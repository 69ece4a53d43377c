// A temporary plugin folder holding a copy of the module under test, loaded like the host
// loads it. Files for the folder (configuration, core program) are added before loading.
// Paths and names are UTF-8; relative paths within the folder use "/".
#pragma once

#include "Plugin.h"

#include "support/WideText.h"

#include <filesystem>
#include <string>

namespace talvix::test {

// Two lists that share one run of the fake core over TWO_LISTS_DOCUMENT: "Vol" with the items
// A and B, "Plain" with the item Host; the threads' tests read them.
inline std::string twoListsConfig(int timeLimit) {
    const std::string limit = std::to_string(timeLimit);
    return R"({"lists": [
  {"id": "Vol", "cmd": ["r"], "timelimit": )" +
           limit + R"(, "waittimer": 20, "contents": [
    {"path": ["v"], "primary": ["n"], "display": "shown", "values": [{"id": "n"}, {"id": "shown"}]}]},
  {"id": "Plain", "cmd": ["r"], "timelimit": )" +
           limit + R"(, "waittimer": 20, "contents": [
    {"id": "Host", "values": [{"id": "k"}]}]}]})";
}
inline constexpr const char* TWO_LISTS_DOCUMENT =
    R"({"k": "v", "v": [{"n": "A", "shown": 42}, {"n": "B", "shown": 7}]})";

// The module's file name for this platform and bitness.
const char* moduleFileName();
// The folder holding the test program (and the built module), with a trailing separator.
std::string binDirectory();

class PluginFolder {
  public:
    PluginFolder();
    ~PluginFolder();
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;

    const std::string& dir() const { return dir_; } // with a trailing separator
    // A file in the folder, with the system's own separators.
    std::string path(const std::string& relative) const;
    void writeFile(const std::string& relative, const std::string& bytes) const;
    void copyIn(const std::string& source, const std::string& relative) const;
    // The fake core program as the module's core program, following this behaviour (see
    // FakeCore.cpp).
    void installFakeCore(const std::string& behaviour) const;
    void setBehaviour(const std::string& behaviour) const;
    // How often the fake core was started, from its start log.
    int coreStarts() const;
    std::string corePath() const;
    // Loads the module and calls FsInitW; fails the test when it cannot be loaded.
    host::Plugin& load();

  private:
    std::string dir_;
    host::Plugin plugin_;
};

// A UTF-8 path for the file system.
std::filesystem::path fsPath(const std::string& utf8);

// Text for the module's wide entry points, from UTF-8, and back.
support::WideString wide(const std::string& utf8);
std::string utf8(const WCHAR* text);
// A path written with "\" as the host sends it: "\" for Total Commander, "/" for Double
// Commander.
support::WideString hostPath(const std::string& backslashed);

} // namespace talvix::test
