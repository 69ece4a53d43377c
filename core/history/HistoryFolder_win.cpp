// Where the Windows core keeps the disk history: %LOCALAPPDATA%\Talvix, or the shell's folder for

#include "support/WideText.h"
// it.
#include "history/HistoryStore.h"
#include "run/SystemText.h"

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace kyr {

namespace {

// The call returns the length without the terminator where the value fits, the size needed where
// it does not, and 0 where there is none. So n below the buffer's size means a whole value, and a
// longer one counts as missing rather than being cut.
std::wstring variable(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
    return n > 0 && n < std::size(value) ? std::wstring(value, n) : std::wstring();
}

std::string errorText(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_WRITE_PROTECT:
        return "write-protected";
    case ERROR_DISK_FULL:
        return "the disk is full";
    case ERROR_PATH_NOT_FOUND:
        return "no such folder";
    default:
        return "error " + std::to_string(error);
    }
}

} // namespace

HistoryFolder historyFolder() {
    std::wstring base = variable(L"LOCALAPPDATA");
    // The shell's own word where the variable is missing; by CSIDL, as Windows XP knows no
    // known folders. Bound at run time: the core imports nothing but the kernel and the C
    // library, and needs the shell only here.
    if (base.empty())
        if (HMODULE shell = LoadLibraryW(L"shell32.dll")) {
            using FolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
            // The step through void* avoids compiler warnings about a cast between unlike function
            // types.
            const auto folderPath = reinterpret_cast<FolderPath>(
                reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
            wchar_t known[MAX_PATH] = {};
            if (folderPath && folderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                         known) == S_OK)
                base = known;
            // The path has been copied into `base` by now, and folderPath must not be called once
            // the library is freed.
            FreeLibrary(shell);
        }
    if (base.empty()) return {"", "no folder for local application data (LOCALAPPDATA)"};
    return {utf8(base) + "\\Talvix", ""};
}

std::string makeHistoryFolder(const std::string& folder) {
    const std::wstring path = talvix::support::widen(folder);
    // Each missing folder on the way, from the first below the drive or share.
    for (size_t slash = path.find_first_of(L"\\/", 3);;
         slash = path.find_first_of(L"\\/", slash + 1)) {
        // Starting at index 3 passes the root of a drive: C:\Users\me gives C:\Users and then the
        // whole path, which substr takes at npos.
        const std::wstring part = path.substr(0, slash);
        if (!CreateDirectoryW(part.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            // A failure on the way is passed over, since a parent can exist and still refuse the
            // call, as a drive's or share's upper folders may. A parent that is really missing
            // makes the last folder fail, and that error is returned.
            if (error != ERROR_ALREADY_EXISTS && slash == std::wstring::npos)
                return errorText(error);
        }
        if (slash == std::wstring::npos) break;
    }
    // ERROR_ALREADY_EXISTS is also given where a file bears the name, so the path is checked to be
    // a folder.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return errorText(GetLastError());
    return {};
}

std::string historyFile(const std::string& folder) {
    return folder + "\\history.sqlite";
}

bool historyFileExists(const std::string& path) {
    return GetFileAttributesW(talvix::support::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// With no flags the move fails where `to` exists, and it does not copy to another volume.
bool renameHistoryFile(const std::string& from, const std::string& to) {
    return MoveFileExW(talvix::support::widen(from).c_str(), talvix::support::widen(to).c_str(),
                       0) != 0;
}

bool removeHistoryFile(const std::string& path) {
    return DeleteFileW(talvix::support::widen(path).c_str()) != 0;
}

// The number is read as a Win32 error code, where the POSIX namesake reads an errno.
std::string systemErrorText(int error) {
    return errorText(static_cast<DWORD>(error));
}

std::string readHistoryFile(const std::string& path, std::size_t most) {
    std::string out;
    // All three sharing modes are granted, so this read does not keep others from writing,
    // renaming or deleting the file meanwhile.
    const HANDLE file = CreateFileW(talvix::support::widen(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return out;
    // The whole of `most` is allocated before reading, whatever the file's size, and cut to the
    // bytes got afterwards.
    out.resize(most);
    std::size_t got = 0;
    while (got < out.size()) {
        DWORD n = 0;
        // ReadFile counts in 32 bits, so each call asks for at most 1 MiB, which keeps the cast
        // from losing bits: 2.5 MiB takes two full reads and a half one.
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(out.size() - got, 1u << 20));
        if (!ReadFile(file, out.data() + got, ask, &n, nullptr) || n == 0) break;
        got += n;
    }
    out.resize(got);
    CloseHandle(file);
    return out;
}

unsigned long long historyFileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(talvix::support::widen(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296. The high half is
    // widened before the shift, which would otherwise be as wide as the type.
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<std::string> historyFilesBeside(const std::string& path, const std::string& suffix) {
    const size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::vector<std::string> out;
    WIN32_FIND_DATAW found = {};
    // The search returns bare names without their folder, so the folder is put before each one
    // below.
    const HANDLE find = FindFirstFileW(talvix::support::widen(path + suffix + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return out;
    do
        out.push_back(folder + "\\" + utf8(found.cFileName));
    while (FindNextFileW(find, &found));
    FindClose(find);
    return out;
}

// The user's own profile folder gives the rights; a link in its place is not followed.
std::string prepareHistoryFile(const std::string& path, bool /*create*/) {
    // The attributes are those of a link itself, not of its target. INVALID_FILE_ATTRIBUTES has
    // every bit set, so it must be ruled out first, or a missing file would pass for a link. A
    // missing file is accepted and not made here.
    const DWORD attributes = GetFileAttributesW(talvix::support::widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return "is a symbolic link, which the store is never opened through";
    return {};
}

} // namespace kyr
