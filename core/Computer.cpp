/*
 * Collects the computer's host name and Windows version as a JSON object. A fact that cannot be
 * read is left out rather than filled with a default, so readers must expect missing members.
 */
#include "Queries.h"

#include <windows.h>

namespace kyr {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    // The first call only measures. With the length passed explicitly, the count includes no
    // terminating zero, so it is exactly the size of the result.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

Json computerInfo() {
    Json j = Json::object();
    wchar_t name[256];
    DWORD size = 256;
    if (GetComputerNameExW(ComputerNameDnsHostname, name, &size)) j["name"] = utf8(name);

    // RtlGetVersion tells the true version, whatever the program's manifest says.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW v = {};
    // The structure's size has to be set before the call, which uses it to tell which form it was
    // given.
    v.dwOSVersionInfoSize = sizeof v;
    // Zero is the success status; version 10, 0 and build 19045 give "Windows 10.0.19045".
    if (rtlGetVersion != nullptr && rtlGetVersion(&v) == 0) {
        j["os"] = "Windows " + std::to_string(v.dwMajorVersion) + "." +
                  std::to_string(v.dwMinorVersion) + "." + std::to_string(v.dwBuildNumber);
        j["osMajor"] = v.dwMajorVersion;
        j["osMinor"] = v.dwMinorVersion;
        j["osBuild"] = v.dwBuildNumber;
    }
    return j;
}

} // namespace kyr
