// A stand-in core program for the tests. Started as "kyr.exe PIPE kyr_XXXX", it appends its
// command line to starts.log beside itself and then follows behaviour.txt there, one step per
// line (without the file: connect, write {}):
//   sleep MS            wait
//   connect             open the pipe for writing (fails: exit code 3)
//   write TEXT          one message: the rest of the line
//   writehex HEX        one message: these bytes
//   writefile NAME SIZE the file beside the program, in messages of SIZE bytes
//   flood MIB           messages of 1 MiB, MIB times (0: until the pipe breaks)
//   close               close the pipe
//   exit CODE           end with this code
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::wstring selfDir() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L'\\') + 1);
}

std::string readFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

HANDLE pipe = INVALID_HANDLE_VALUE;

bool writeMessage(const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring dir = selfDir();
    {
        std::ofstream log((dir + L"starts.log").c_str(), std::ios::app | std::ios::binary);
        std::string line;
        for (int i = 1; i < argc; ++i) {
            if (i > 1) line += ' ';
            for (const wchar_t* c = argv[i]; *c; ++c)
                line += static_cast<char>(*c);
        }
        log << line << "\n";
    }
    if (argc != 3 || std::wstring(argv[1]) != L"PIPE") return 2;
    const std::wstring pipeName = std::wstring(L"\\\\.\\pipe\\") + argv[2];

    std::string script = readFile(dir + L"behaviour.txt");
    if (script.empty()) script = "connect\nwrite {}\n";
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
        if (verb == "sleep") {
            Sleep(static_cast<DWORD>(std::stoul(arg)));
        } else if (verb == "connect") {
            pipe =
                CreateFileW(pipeName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (pipe == INVALID_HANDLE_VALUE) return 3;
        } else if (verb == "write") {
            if (!writeMessage(arg)) return 4;
        } else if (verb == "writehex") {
            if (!writeMessage(fromHex(arg))) return 4;
        } else if (verb == "writefile") {
            std::istringstream a(arg);
            std::string name;
            size_t chunk = 0;
            a >> name >> chunk;
            const std::string bytes = readFile(dir + std::wstring(name.begin(), name.end()));
            for (size_t at = 0; at < bytes.size(); at += chunk)
                if (!writeMessage(bytes.substr(at, chunk))) return 4;
        } else if (verb == "flood") {
            const unsigned long mib = std::stoul(arg);
            const std::string block(1u << 20, 'x');
            for (unsigned long i = 0; mib == 0 || i < mib; ++i)
                if (!writeMessage(block)) break;
        } else if (verb == "close") {
            CloseHandle(pipe);
            pipe = INVALID_HANDLE_VALUE;
        } else if (verb == "exit") {
            return std::atoi(arg.c_str());
        }
    }
    if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
    return 0;
}
