#include "FindData.h"

#include "PLUGIN_Types.h"
#include "ValueSize.h"

#include "support/WideText.h"

#include <algorithm>
#include <cstring>

namespace talvix::plugin {

void copyWide(wchar_t* buffer, size_t capacity, const std::wstring& text) {
    if (buffer == nullptr || capacity == 0) return;
    size_t n = std::min(text.size(), capacity - 1);
    if (n > 0 && n < text.size() && IS_HIGH_SURROGATE(text[n - 1])) --n;
    std::copy_n(text.data(), n, buffer);
    buffer[n] = L'\0';
}

void fillFindData(WIN32_FIND_DATAW& record, const std::string& name, const std::string& value,
                  tree::TPathLevel level, bool isCommand) {
    std::memset(&record, 0, sizeof record);
    if (level != tree::TPathLevel::plSection && !isCommand)
        record.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    for (FILETIME* t :
         {&record.ftCreationTime, &record.ftLastAccessTime, &record.ftLastWriteTime}) {
        t->dwLowDateTime = UNKNOWN_TIME_LOW;
        t->dwHighDateTime = UNKNOWN_TIME_HIGH;
    }
    record.nFileSizeLow = sizeFromValue(value);
    copyWide(record.cFileName, MAX_PATH, support::widen(name));
}

} // namespace talvix::plugin
