// kyr.exe, the core program: reports the computer's drives as one JSON document.
//   kyr.exe PIPE kyr_XXXX   writes the document into that local pipe and ends
//   kyr.exe --print         writes it, indented, to standard output
//   kyr.exe --version
#include "Deadline.h"
#include "Queries.h"

#include "Version.h"

#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <string>

namespace {

using kyr::Json;

constexpr int MAX_DISKS = 32;
constexpr auto RUN_BUDGET = std::chrono::milliseconds(1700); // the whole run stays within 2 s
constexpr size_t MESSAGE_BYTES = 64 * 1024;

Json collect() {
    const auto deadline = std::chrono::steady_clock::now() + RUN_BUDGET;
    const std::vector<std::wstring> roots = kyr::volumeRoots();
    std::vector<std::function<Json()>> tasks;
    for (const auto& root : roots)
        tasks.emplace_back([root] { return kyr::volumeInfo(root); });
    for (int i = 0; i < MAX_DISKS; ++i)
        tasks.emplace_back([i] { return kyr::diskInfo(i); });
    tasks.emplace_back([] { return kyr::computerInfo(); });
    const auto results = kyr::runWithDeadline(std::move(tasks), deadline);

    Json doc = Json::object();
    doc["program"] = "kyr";
    doc["version"] = TALVIX_VERSION_TEXT;
    doc["computer"] = results.back().value_or(Json::object());
    Json volumes = Json::array(), disks = Json::array(), health = Json::array();
    for (size_t i = 0; i < roots.size(); ++i)
        if (results[i]) volumes.push_back(*results[i]);
    for (size_t i = roots.size(); i + 1 < results.size(); ++i) {
        if (!results[i] || results[i]->is_null()) continue;
        Json disk = *results[i];
        if (disk.contains("health")) {
            for (auto& a : disk["health"])
                health.push_back(a);
            disk.erase("health");
        }
        disks.push_back(std::move(disk));
    }
    doc["volumes"] = std::move(volumes);
    doc["disks"] = std::move(disks);
    doc["health"] = std::move(health);
    return doc;
}

bool validPipeName(const std::wstring& name) {
    if (name.size() < 5 || name.size() > 12 || name.compare(0, 4, L"kyr_") != 0) return false;
    for (size_t i = 4; i < name.size(); ++i)
        if (!std::iswxdigit(name[i]) || std::iswlower(name[i])) return false;
    return true;
}

int fail(const char* message, int code) {
    std::fprintf(stderr, "kyr: %s\n", message);
    return code;
}

int writeToPipe(const std::wstring& name) {
    const std::wstring path = L"\\\\.\\pipe\\" + name;
    HANDLE pipe = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY &&
        WaitNamedPipeW(path.c_str(), NMPWAIT_USE_DEFAULT_WAIT))
        pipe = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return fail("cannot open the pipe", 3);
    const std::string text = collect().dump();
    for (size_t at = 0; at < text.size(); at += MESSAGE_BYTES) {
        const DWORD n = static_cast<DWORD>(std::min(MESSAGE_BYTES, text.size() - at));
        DWORD written = 0;
        if (!WriteFile(pipe, text.data() + at, n, &written, nullptr) || written != n) {
            CloseHandle(pipe);
            return fail("cannot write to the pipe", 4);
        }
    }
    FlushFileBuffers(pipe);
    CloseHandle(pipe);
    return 0;
}

int run(int argc, wchar_t** argv) {
    const std::wstring first = argc > 1 ? argv[1] : L"";
    if (argc == 2 && first == L"--version") {
        std::printf("kyr %s\n", TALVIX_VERSION_TEXT);
        return 0;
    }
    if (argc == 2 && first == L"--print") {
        const std::string text = collect().dump(2) + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (argc == 3 && first == L"PIPE") {
        if (!validPipeName(argv[2])) return fail("not a pipe name of ours", 2);
        return writeToPipe(argv[2]);
    }
    return fail("usage: kyr.exe PIPE kyr_XXXX | --print | --version", 2);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    int code = 1;
    try {
        code = run(argc, argv);
    } catch (...) {
        code = fail("internal error", 1);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Queries that did not answer in time may still be running: end them with the process.
    ExitProcess(static_cast<UINT>(code));
}
