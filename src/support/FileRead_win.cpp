/*
 * Reads a file with a single call through a handle, and answers the other questions from the
 * attributes alone, without opening the file.
 */
#include "FileRead.h"
#include "WideText.h"

#include <windows.h>

namespace talvix::support {

std::optional<std::string> readFileShared(const std::string& path) {
    // Sharing only reads makes the open fail while another program holds the file open for
    // writing, and keeps writers out until the handle closes.
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> result;
    LARGE_INTEGER size;
    // A configuration is small; anything past 64 MiB is not one.
    if (GetFileSizeEx(file, &size) && size.QuadPart <= (64ll << 20)) {
        std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        // An empty file skips the read and gives an empty string; a failed or short read leaves
        // result without a value.
        if (bytes.empty() ||
            (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
             read == bytes.size()))
            result = std::move(bytes);
    }
    CloseHandle(file);
    return result;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool mayRun(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace talvix::support
