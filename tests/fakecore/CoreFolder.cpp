/*
 * Keeps a scratch folder for as long as the object lives and puts a copy of the fake core into it.
 * Tests steer that copy through behaviour.txt and learn from starts.log how it was started.
 */
#include "CoreFolder.h"

#include <atomic>
#include <fstream>
#include <iterator>

namespace talvix::test {

namespace {
// Tells apart the folders of one process: the names end in -0, -1 and so on.
std::atomic<int> counter{0};
} // namespace

CoreFolder::CoreFolder()
    : dir_(std::filesystem::temp_directory_path() /
           ("talvix-runner-" + std::to_string(currentProcessId()) + "-" +
            std::to_string(counter++))) {
    // Process ids come round again, so a folder left under the same name is cleared first.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

CoreFolder::~CoreFolder() {
    // With an error_code a failed removal does not throw, which in a destructor would end the test
    // program.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void CoreFolder::installFakeCore(const std::string& behaviour) const {
    std::filesystem::copy_file(testProgramDirectory() / TALVIX_FAKECORE_FILE, dir_ / coreFileName(),
                               std::filesystem::copy_options::overwrite_existing);
    setBehaviour(behaviour);
}

void CoreFolder::setBehaviour(const std::string& behaviour) const {
    writeFile("behaviour.txt", behaviour);
}

void CoreFolder::writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string CoreFolder::readFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int CoreFolder::coreStarts() const {
    std::ifstream in(dir_ / "starts.log");
    int n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

std::string CoreFolder::firstStart() const {
    std::ifstream in(dir_ / "starts.log");
    std::string line;
    std::getline(in, line);
    return line;
}

std::string CoreFolder::corePath() const {
    // u8string gives UTF-8 on both platforms, where string() on Windows would use the code page.
    const std::u8string path = (dir_ / coreFileName()).u8string();
    return std::string(path.begin(), path.end());
}

} // namespace talvix::test
