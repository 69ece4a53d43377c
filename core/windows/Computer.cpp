/*
 * Collects the host name and the Windows version in one JSON object; what cannot be read is left
 * out, so the object may be empty.
 */
#include "windows/Readers.h"

#include "support/Utf8.h"
#include "support/WideText.h"

#include <windows.h>

namespace kyr {

Json computerInfo() {
    Json j = Json::object();
    wchar_t name[256];
    // Counted in characters, not bytes, with room for the terminating zero.
    DWORD size = 256;
    if (GetComputerNameExW(ComputerNameDnsHostname, name, &size)) j[members::name] = utf8(name);

    // RtlGetVersion tells the true version, whatever the program's manifest says.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW v = {};
    v.dwOSVersionInfoSize = sizeof v;
    if (rtlGetVersion != nullptr && rtlGetVersion(&v) == 0) {
        // 10, 0 and 19045 give "Windows 10.0.19045"; Windows 11 reports major 10 too, so only the
        // build tells them apart.
        j[members::os] = "Windows " + std::to_string(v.dwMajorVersion) + "." +
                         std::to_string(v.dwMinorVersion) + "." + std::to_string(v.dwBuildNumber);
        j[members::osMajor] = v.dwMajorVersion;
        j[members::osMinor] = v.dwMinorVersion;
        j[members::osBuild] = v.dwBuildNumber;
    }
    return j;
}

} // namespace kyr
