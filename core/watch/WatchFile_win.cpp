#include "watch/WatchFile.h"

#include <windows.h>

namespace kyr {

namespace {

std::wstring wide(const std::string& text) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

} // namespace

std::unique_ptr<WatchLock> WatchLock::take(const std::string& path) {
    // Opened without sharing: a second run's open fails while this one holds it.
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<WatchLock>(
        new WatchLock(static_cast<long long>(reinterpret_cast<INT_PTR>(file))));
}

WatchLock::~WatchLock() {
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle_)));
}

bool replaceWatchFile(const std::string& from, const std::string& to) {
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

} // namespace kyr
