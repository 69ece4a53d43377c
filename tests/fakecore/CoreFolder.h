// A temporary folder with the fake core program in it, for the runner's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace talvix::test {

class CoreFolder {
  public:
    CoreFolder();
    ~CoreFolder();
    CoreFolder(const CoreFolder&) = delete;
    CoreFolder& operator=(const CoreFolder&) = delete;

    // The fake core program as kyr (kyr.exe on Windows), following this behaviour (see
    // FakeCore.cpp).
    void installFakeCore(const std::string& behaviour) const;
    void setBehaviour(const std::string& behaviour) const;
    // A file beside the program.
    void writeFile(const std::string& name, const std::string& bytes) const;
    // How often the fake core was started, and the first command line it logged.
    int coreStarts() const;
    std::string firstStart() const;
    // The file beside the program, or the empty text.
    std::string readFile(const std::string& name) const;
    // UTF-8, as the runner takes it.
    std::string corePath() const;

  private:
    std::filesystem::path dir_;
};

// The platform's part.
std::filesystem::path testProgramDirectory();
const char* coreFileName();
uint32_t currentProcessId();

} // namespace talvix::test
