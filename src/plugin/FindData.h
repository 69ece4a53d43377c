// Filling the host's find record for one listed entry.
#pragma once

#include "PLUGIN_Types.h"

#include "support/WideText.h"
#include "tree/DataStorage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace talvix::plugin {

// Every time of the record is `time`. The size is `size` where the item gives one (all 64
// bits), else the value text as a 32-bit whole number.
void fillFindData(WIN32_FIND_DATAW& record, const std::string& name, const std::string& value,
                  tree::TPathLevel level, bool isCommand, FILETIME time,
                  std::optional<uint64_t> size = std::nullopt);

// Copies text into buffer, cut to capacity - 1 UTF-16 units (never half a surrogate pair),
// and a zero.
void copyWide(WCHAR* buffer, size_t capacity, support::WideStringView text);

} // namespace talvix::plugin
