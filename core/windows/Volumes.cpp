/*
 * Lists the roots of the machine's drives and describes one root as a JSON object. Root, letter
 * and type are set for every root; label, file system and serial are added only when Windows can
 * read the volume, and space only when it can be queried.
 */
#include "document/Space.h"
#include "windows/ErrorMode.h"
#include "windows/Readers.h"

#include <windows.h>

#include <cstdio>

namespace kyr {

namespace {

const char* driveTypeName(UINT type) {
    switch (type) {
    case DRIVE_REMOVABLE:
        return "removable";
    case DRIVE_FIXED:
        return "fixed";
    case DRIVE_REMOTE:
        return "network";
    case DRIVE_CDROM:
        return "optical";
    case DRIVE_RAMDISK:
        return "ramdisk";
    case DRIVE_NO_ROOT_DIR:
        return "none";
    default:
        return "unknown";
    }
}

} // namespace

std::vector<std::wstring> volumeRoots() {
    std::vector<std::wstring> roots;
    wchar_t buffer[512];
    const DWORD n = GetLogicalDriveStringsW(512, buffer);
    // When the buffer is too small, n is the size needed, so the buffer must not be read.
    if (n == 0 || n > 512) return roots;
    // Roots lie back to back, each with its own null; an empty string ends them.
    for (const wchar_t* p = buffer; *p != L'\0'; p += wcslen(p) + 1)
        roots.emplace_back(p);
    return roots;
}

Json volumeInfo(const std::wstring& root) {
    // No "insert a disk" boxes for empty drives.
    const QuietErrorMode quiet;
    Json j = Json::object();
    j[members::root] = utf8(root);
    j[members::letter] = utf8(root.substr(0, 1));
    j[members::type] = driveTypeName(GetDriveTypeW(root.c_str()));

    wchar_t label[MAX_PATH + 1] = {}, fileSystem[MAX_PATH + 1] = {};
    DWORD serial = 0, maxComponent = 0, flags = 0;
    if (GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, &serial, &maxComponent, &flags,
                              fileSystem, MAX_PATH + 1)) {
        j[members::label] = utf8(label);
        j[members::filesystem] = utf8(fileSystem);
        char text[16];
        // High half first, zeros kept: 0x1A2B003C gives "1A2B-003C".
        std::snprintf(text, sizeof text, "%04lX-%04lX", (serial >> 16) & 0xFFFFul,
                      serial & 0xFFFFul);
        j[members::serial] = text;
    }

    // Under disk quotas, freeToCaller can be less than totalFree.
    ULARGE_INTEGER freeToCaller, total, totalFree;
    if (GetDiskFreeSpaceExW(root.c_str(), &freeToCaller, &total, &totalFree))
        putSpace(j, total.QuadPart, totalFree.QuadPart, freeToCaller.QuadPart);
    return j;
}

} // namespace kyr
