// A temporary plugin folder holding a copy of the module under test, loaded like the host
// loads it. Files for the folder (configuration, core program) are added before loading.
#pragma once

#include "Plugin.h"

#include <string>

namespace talvix::test {

// The module's file name for this bitness.
const wchar_t* moduleFileName();
// The folder holding the test program (and the built module).
std::wstring binDirectory();

class PluginFolder {
  public:
    PluginFolder();
    ~PluginFolder();
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;

    const std::wstring& dir() const { return dir_; } // with a trailing backslash
    void writeFile(const std::wstring& relative, const std::string& bytes) const;
    void copyIn(const std::wstring& source, const std::wstring& relative) const;
    // The fake core program as core\kyr.exe, following this behaviour (see FakeCore.cpp).
    void installFakeCore(const std::string& behaviour) const;
    void setBehaviour(const std::string& behaviour) const;
    // How often the fake core was started, from its start log.
    int coreStarts() const;
    std::wstring corePath() const { return dir_ + L"core\\kyr.exe"; }
    // Loads the module and calls FsInitW; fails the test when it cannot be loaded.
    host::Plugin& load();

  private:
    std::wstring dir_;
    host::Plugin plugin_;
};

} // namespace talvix::test
