// Runner overhead under Wine: the fake core writes 1 MiB in 64 KiB messages and ends. Compares
// the runner's wall time with the core's own (its process lifetime against a bare reader), and
// a run of the real core through the runner with `kyr.exe --print` alone. Medians of many runs;
// prints one line with both figures and their goals, asserts nothing.
#include "runner/PipeRunner.h"
#include "runner/PipeRunner_win.h"
#include "support/ModulePath.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace talvix;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double nowMs() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

struct Timed {
    double ms = 0;
    size_t bytes = 0;
};

struct Pairs {
    std::vector<double> first, second, difference;
    int shortRuns = 0;
    void add(const Timed& a, const Timed& b) {
        first.push_back(a.ms);
        second.push_back(b.ms);
        difference.push_back(a.ms - b.ms);
        if (a.bytes < b.bytes) ++shortRuns;
    }
};

// The core's own time: its process from start to end while a bare reader drains the pipe.
double bareRun(const std::wstring& core) {
    const std::wstring name = runner::fullPipeName(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 0,
                                   10000, nullptr);
    std::wstring command =
        L"\"" + core + L"\" PIPE " + runner::shortPipeName(GetCurrentProcessId());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    const double start = nowMs();
    CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    ConnectNamedPipe(pipe, nullptr);
    std::vector<char> block(1 << 20);
    DWORD got = 0;
    while (ReadFile(pipe, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) ||
           GetLastError() == ERROR_MORE_DATA) {
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    const double ms = nowMs() - start;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
    return ms;
}

// The real core on its own: `kyr.exe --print`, its output thrown away.
double printRun(const std::wstring& core) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    std::wstring command = L"\"" + core + L"\" --print";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi = {};
    const double start = nowMs();
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                       &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    const double ms = nowMs() - start;
    CloseHandle(nul);
    return ms;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? _wtoi(argv[1]) : 25;
    const std::wstring bin = support::widen(support::ownModuleDirectory());
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("talvix-bench-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(bin + L"fakecore.exe", dir / "kyr.exe",
                               std::filesystem::copy_options::overwrite_existing);
    {
        std::ofstream doc(dir / "doc.json", std::ios::binary);
        doc << std::string(1 << 20, 'x');
        std::ofstream behaviour(dir / "behaviour.txt", std::ios::binary);
        behaviour << "connect\nwritefile doc.json 65536\n";
    }
    const std::wstring fake = (dir / "kyr.exe").wstring();

    // Each pair runs back to back, in alternating order, and the overhead is the median of the
    // pairs' differences: a machine whose load drifts during the run moves both sides alike.
    const auto viaRunner = [](const std::wstring& program) {
        std::string out;
        const double start = nowMs();
        runner::RunCommand(support::narrow(program), out, 20000, 10);
        return Timed{nowMs() - start, out.size()};
    };
    const auto pairs = [&](const auto& first, const auto& second) {
        Pairs p;
        for (int i = 0; i < runs; ++i) {
            Timed a, b;
            if (i % 2 == 0)
                a = first(), b = second();
            else
                b = second(), a = first();
            p.add(a, b);
        }
        return p;
    };
    const Pairs fakeCore = pairs([&] { return viaRunner(fake); },
                                 [&] {
                                     return Timed{bareRun(fake), 1u << 20};
                                 });
    if (fakeCore.shortRuns != 0) std::printf("%d runs gave less than 1 MiB\n", fakeCore.shortRuns);
    const std::wstring realCore = bin + L"kyr.exe";
    const Pairs realRuns = pairs([&] { return viaRunner(realCore); },
                                 [&] {
                                     return Timed{printRun(realCore), 0};
                                 });
    std::printf("runner, %d-bit, medians of %d: fake core 1 MiB in 64 KiB messages %.1f ms through "
                "RunCommand, %.1f ms alone: overhead %.1f ms (%.2fx; goal <= 10 ms); real core "
                "%.1f ms through RunCommand, %.1f ms for kyr.exe --print: %+.1f ms (%.2fx; goal "
                "<= 15 ms)\n",
                static_cast<int>(sizeof(void*) * 8), runs, median(fakeCore.first),
                median(fakeCore.second), median(fakeCore.difference),
                median(fakeCore.first) / median(fakeCore.second), median(realRuns.first),
                median(realRuns.second), median(realRuns.difference),
                median(realRuns.first) / median(realRuns.second));
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
