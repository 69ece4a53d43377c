// Filling the host's find record for one listed entry.
#pragma once

#include "tree/DataStorage.h"

#include <windows.h>

#include <string>

namespace talvix::plugin {

void fillFindData(WIN32_FIND_DATAW& record, const std::string& name, const std::string& value,
                  tree::TPathLevel level, bool isCommand);

// Copies text into buffer, cut to capacity - 1 UTF-16 units (never half a surrogate pair),
// and a zero.
void copyWide(wchar_t* buffer, size_t capacity, const std::wstring& text);

} // namespace talvix::plugin
