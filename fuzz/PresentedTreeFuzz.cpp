// Any configuration, using every member that presents items (templates, units, scales,
// hidden attributes, labels, numbers), over any core document: the bytes before the first NUL
// are the configuration, those after it the document (a recorded one when there is no NUL).
// Every tree keeps what it promises the host (TreeCheck.h).
#include "RunnerDouble.h"
#include "TreeCheck.h"

#include "support/FileRead.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace talvix;

namespace {

const std::string& configPath() {
    static const std::string path =
        "/tmp/talvix-fuzz-presented-" + std::to_string(::getpid()) + ".json";
    return path;
}

const std::string& recordedDocument() {
    static const std::string doc =
        support::readFileShared(TALVIX_SOURCE_DIR "/tests/fixtures/compat/kyr-linux-verdicts.json")
            .value_or("{}");
    return doc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    { std::ofstream(configPath(), std::ios::binary | std::ios::trunc) << input.substr(0, split); }
    test::runnerDouble().reset();
    test::runnerDouble().always(split == std::string_view::npos
                                    ? recordedDocument()
                                    : std::string(input.substr(split + 1)));
    const auto t = tree::tdtDriveInfoList::dtGetDriveInfoList("core", configPath());
    // Read only while the tree is built; a long run forks many workers, none leaves it behind.
    std::remove(configPath().c_str());
    fuzz::checkTree(*t);
    return 0;
}
