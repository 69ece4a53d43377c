// Any bytes as the configuration file: a configuration or none, never a crash.
#include "config/ConfigTypes.h"

#include <cstddef>
#include <cstdint>

using namespace talvix::config;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto cfg =
        TcfDataList::cfReadDataListsFromBytes({reinterpret_cast<const char*>(data), size});
    if (!cfg) return 0;
    for (const auto& list : cfg->items)
        for (const auto& c : list.contents)
            for (const auto& v : c.values)
                (void)c.findByID(v.getName());
    return 0;
}
