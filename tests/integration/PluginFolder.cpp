#include "PluginFolder.h"

#include "Session.h"
#include "support/ModulePath.h"
#include "support/WideText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace talvix::test {

const wchar_t* moduleFileName() {
    return sizeof(void*) == 8 ? L"Talvix.wfx64" : L"Talvix.wfx";
}

std::wstring binDirectory() {
    return support::widen(support::ownModuleDirectory());
}

namespace {
std::atomic<int> counter{0};
} // namespace

PluginFolder::PluginFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    dir_ = std::wstring(temp) + L"talvix-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++) + L"\\";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ + L"core");
    copyIn(binDirectory() + moduleFileName(), moduleFileName());
}

PluginFolder::~PluginFolder() {
    plugin_.unload();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void PluginFolder::writeFile(const std::wstring& relative, const std::string& bytes) const {
    std::ofstream out(std::filesystem::path(dir_ + relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PluginFolder::copyIn(const std::wstring& source, const std::wstring& relative) const {
    std::filesystem::copy_file(source, dir_ + relative,
                               std::filesystem::copy_options::overwrite_existing);
}

void PluginFolder::installFakeCore(const std::string& behaviour) const {
    copyIn(binDirectory() + L"fakecore.exe", L"core\\kyr.exe");
    setBehaviour(behaviour);
}

void PluginFolder::setBehaviour(const std::string& behaviour) const {
    writeFile(L"core\\behaviour.txt", behaviour);
}

int PluginFolder::coreStarts() const {
    std::ifstream in(std::filesystem::path(dir_ + L"core\\starts.log"));
    int n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

host::Plugin& PluginFolder::load() {
    if (plugin_.module == nullptr) {
        EXPECT_TRUE(plugin_.load(dir_ + moduleFileName())) << "cannot load the module";
        host::initPlugin(plugin_, 3);
    }
    return plugin_;
}

} // namespace talvix::test
