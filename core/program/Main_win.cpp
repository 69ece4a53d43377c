#include "program/Core.h"

#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kyr {

namespace {

// At most this many UTF-16 units a console write; older consoles refuse much more.
constexpr size_t CONSOLE_WRITE_UNITS = 16 * 1024;

// The text on the console in UTF-16, each line ended as text mode ends it, in few writes: the
// C runtime's text mode hands a console one character a call.
bool printToConsole(const std::string& text) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out == INVALID_HANDLE_VALUE || !out || !GetConsoleMode(out, &mode)) return false;
    std::wstring lines;
    for (const wchar_t c : talvix::support::widen(text)) {
        if (c == L'\n') lines += L'\r';
        lines += c;
    }
    std::fflush(stdout);
    for (size_t at = 0; at < lines.size();) {
        size_t n = std::min(CONSOLE_WRITE_UNITS, lines.size() - at);
        // A surrogate pair stays in one write.
        if (at + n < lines.size() && IS_HIGH_SURROGATE(lines[at + n - 1])) --n;
        DWORD written = 0;
        if (!WriteConsoleW(out, lines.data() + at, static_cast<DWORD>(n), &written, nullptr) ||
            written == 0)
            return at != 0;
        at += written;
    }
    return true;
}

} // namespace

void printOut(const std::string& text) {
    if (printToConsole(text)) return;
    // A file or a pipe: the runtime's text mode, in one write of its buffer.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // ExitProcess would run the C runtime's detach handlers while the other threads are still
    // being stopped.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::abort(); // not reached
}

} // namespace kyr

int wmain(int argc, wchar_t** argv) {
    int code = 1;
    try {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i)
            args.push_back(talvix::support::narrow(argv[i]));
        code = kyr::run(args);
    } catch (...) {
        std::fprintf(stderr, "kyr: internal error\n");
    }
    kyr::endProcess(code);
}
