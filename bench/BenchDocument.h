// The document the construction benchmarks build their trees from: one array of items with four
// values, one nested, and a small summary object.
#pragma once

#include <string>

namespace talvix::bench {

inline std::string benchDocument(int items) {
    std::string d = "{\"disks\": [";
    for (int i = 0; i < items; ++i) {
        if (i) d += ",";
        d += "{\"id\": " + std::to_string(i) + ", \"name\": \"Disk " + std::to_string(i % 97) +
             "\", \"raw\": {\"value\": " + std::to_string(1000000 + i * 7) +
             "}, \"bus\": \"NVMe\"}";
    }
    return d + "], \"summary\": {\"count\": " + std::to_string(items) + ", \"bus\": \"NVMe\"}}";
}

} // namespace talvix::bench
