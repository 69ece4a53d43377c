#include "FileCreate.h"
#include "WideText.h"

#include <windows.h>

namespace talvix::support {

namespace {

// A file with any of these cannot be replaced by a normal one (or not written at all).
constexpr DWORD REFUSING = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

} // namespace

FileWrite writeFile(const std::string& path, const std::string& bytes, bool replace) {
    const std::wstring name = widen(path);
    const DWORD before = replace ? GetFileAttributesW(name.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool cleared = before != INVALID_FILE_ATTRIBUTES &&
                         (before & FILE_ATTRIBUTE_DIRECTORY) == 0 && (before & REFUSING) != 0 &&
                         SetFileAttributesW(name.c_str(), before & ~REFUSING);
    // CREATE_NEW fails on an existing name; no sharing while it is written, so nobody reads it
    // half done.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr,
                              replace ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (cleared) SetFileAttributesW(name.c_str(), before);
        return !replace && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                   ? FileWrite::exists
                   : FileWrite::failed;
    }
    DWORD written = 0;
    const bool wrote =
        bytes.empty() ||
        (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size());
    const bool closed = CloseHandle(file) != 0;
    if (wrote && closed) return FileWrite::written;
    DeleteFileW(name.c_str()); // half written by this call
    return FileWrite::failed;
}

bool folderTakesNewFiles(const std::string& dir) {
    const std::wstring probe =
        widen(dir + ".talvix-probe-" + std::to_string(GetCurrentProcessId()));
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

} // namespace talvix::support
