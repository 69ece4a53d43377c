#include "LocalFile.h"

#include "support/WideText.h"

#include <windows.h>

namespace talvix::plugin {

namespace {

constexpr DWORD PROTECTING =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool writeAll(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    return bytes.empty() ||
           (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size());
}

} // namespace

LocalWrite writeLocalFile(const std::string& path, const std::string& bytes, bool overwrite) {
    const std::wstring name = support::widen(path);
    // Replacing clears what would refuse it (a hidden or system file cannot be replaced by a
    // normal one), as the host's own copy does; put back should the file not open.
    const DWORD before = overwrite ? GetFileAttributesW(name.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool cleared = before != INVALID_FILE_ATTRIBUTES &&
                         (before & FILE_ATTRIBUTE_DIRECTORY) == 0 && (before & PROTECTING) != 0 &&
                         SetFileAttributesW(name.c_str(), before & ~PROTECTING);
    // CREATE_NEW asks and creates in one step: an existing file is never opened for writing.
    HANDLE file =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, overwrite ? CREATE_ALWAYS : CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (cleared) SetFileAttributesW(name.c_str(), before);
        return !overwrite && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                   ? LocalWrite::exists
                   : LocalWrite::failed;
    }
    const bool ok = writeAll(file, bytes);
    CloseHandle(file);
    return ok ? LocalWrite::written : LocalWrite::failed;
}

} // namespace talvix::plugin
