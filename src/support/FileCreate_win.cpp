#include "FileCreate.h"
#include "WideText.h"

#include <windows.h>

namespace talvix::support {

bool createNewFile(const std::string& path, const std::string& bytes) {
    const std::wstring name = widen(path);
    // CREATE_NEW fails on an existing name; no sharing while it is written, so nobody reads it
    // half done.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool wrote =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    const bool closed = CloseHandle(file) != 0;
    if (wrote && closed) return true;
    DeleteFileW(name.c_str()); // the file this call created, nobody else's
    return false;
}

} // namespace talvix::support
