// Any core document under both shipped configurations (Windows and Linux): every tree keeps
// what it promises the host (TreeCheck.h).
#include "RunnerDouble.h"
#include "TreeCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace talvix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* config :
         {TALVIX_SOURCE_DIR "/dist/talvix.json", TALVIX_SOURCE_DIR "/dist/talvix-linux.json"}) {
        test::runnerDouble().reset();
        test::runnerDouble().always(std::string(reinterpret_cast<const char*>(data), size));
        const auto t = tree::tdtDriveInfoList::dtGetDriveInfoList("core", config);
        fuzz::checkTree(*t);
    }
    return 0;
}
