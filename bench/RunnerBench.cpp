// Runner overhead under Wine: the fake core writes 1 MiB in 64 KiB messages and ends. Compares
// the runner's wall time with the core's own (its process lifetime against a bare reader), and
// times one run of the real core. Medians of many runs; prints figures, asserts nothing.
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

    std::vector<double> viaRunner, bare;
    for (int i = 0; i < runs; ++i) {
        std::string out;
        const double start = nowMs();
        runner::RunCommand(support::narrow(fake), out, 20000, 10);
        viaRunner.push_back(nowMs() - start);
        if (out.size() != (1u << 20)) std::printf("run %d: %zu bytes\n", i, out.size());
        bare.push_back(bareRun(fake));
    }
    const double r = median(viaRunner), b = median(bare);
    std::printf("runner, 1 MiB in 64 KiB messages: median %.1f ms through RunCommand, %.1f ms "
                "for the core alone, overhead %.1f ms (%.2fx), %d runs\n",
                r, b, r - b, r / b, runs);

    const std::wstring realCore = bin + L"kyr.exe";
    std::vector<double> real;
    for (int i = 0; i < std::max(3, runs / 5); ++i) {
        std::string out;
        const double start = nowMs();
        runner::RunCommand(support::narrow(realCore), out, 20000, 10);
        real.push_back(nowMs() - start);
    }
    std::printf("real core: median %.1f ms for one run through RunCommand\n", median(real));
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
