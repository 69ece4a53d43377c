#include "FindData.h"

#include "ValueSize.h"

#include "tree/ShownText.h"

#include <algorithm>
#include <cstring>

namespace talvix::plugin {

// The tree cuts its names to what the record holds, so that the cut here never shortens one.
static_assert(tree::MAX_NAME_UNITS == MAX_PATH - 1);

void copyWide(WCHAR* buffer, size_t capacity, support::WideStringView text) {
    if (buffer == nullptr || capacity == 0) return;
    // One unit is kept for the zero: a capacity of 260 takes at most 259 units.
    size_t n = std::min(text.size(), capacity - 1);
    const auto isHighSurrogate = [](WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; };
    // Only a cut can part a pair, so text that fits whole is left as it is.
    if (n > 0 && n < text.size() && isHighSurrogate(text[n - 1])) --n;
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

void fillFindData(WIN32_FIND_DATAW& record, const std::string& name, const std::string& value,
                  tree::TPathLevel level, bool isCommand, FILETIME time,
                  std::optional<uint64_t> size) {
    std::memset(&record, 0, sizeof record);
    if (level != tree::TPathLevel::plSection && !isCommand)
        record.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    record.ftCreationTime = record.ftLastAccessTime = record.ftLastWriteTime = time;
    if (size) {
        // 5 GiB (0x140000000) gives high 1 and low 0x40000000.
        record.nFileSizeHigh = static_cast<DWORD>(*size >> 32);
        record.nFileSizeLow = static_cast<DWORD>(*size & 0xFFFFFFFFu);
    } else {
        // The high half stays 0 from the memset.
        record.nFileSizeLow = sizeFromValue(value);
    }
    copyWide(record.cFileName, MAX_PATH, support::widen(name));
}

} // namespace talvix::plugin
