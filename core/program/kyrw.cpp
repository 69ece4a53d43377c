// kyrw.exe, what the watch's scheduled task starts: a program of the Windows subsystem, so that
// the task shows no console, that starts kyr.exe beside it with its own words ("watch run")
// and no window, and ends with kyr's exit code once kyr has ended. Small: kernel32 alone, no
// C++ library.
#include <windows.h>

namespace {

constexpr DWORD LONGEST = 32768; // a path or a command line, in UTF-16 units

// The command line after the program's own name, as Windows splits it off.
const wchar_t* afterProgram(const wchar_t* text) {
    bool quoted = false;
    for (; *text && (quoted || (*text != L' ' && *text != L'\t')); ++text)
        if (*text == L'"') quoted = !quoted;
    while (*text == L' ' || *text == L'\t')
        ++text;
    return text;
}

// Appends `text` at `at` of `line`; false where it does not fit.
bool append(wchar_t* line, DWORD& at, const wchar_t* text) {
    for (; *text; ++text) {
        if (at + 1 >= LONGEST) return false;
        line[at++] = *text;
    }
    line[at] = L'\0';
    return true;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t core[LONGEST], line[LONGEST]; // on the stack: the program's file stays small
    const DWORD n = GetModuleFileNameW(nullptr, core, LONGEST);
    if (n == 0 || n >= LONGEST) return 1;
    DWORD folder = n;
    while (folder > 0 && core[folder - 1] != L'\\' && core[folder - 1] != L'/')
        --folder;
    const wchar_t name[] = L"kyr.exe";
    if (folder + sizeof name / sizeof name[0] > LONGEST) return 1;
    for (DWORD i = 0; i < sizeof name / sizeof name[0]; ++i)
        core[folder + i] = name[i];
    DWORD at = 0;
    if (!append(line, at, L"\"") || !append(line, at, core) || !append(line, at, L"\" ") ||
        !append(line, at, afterProgram(GetCommandLineW())))
        return 1;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(core, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return 1;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
