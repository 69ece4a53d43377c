// A stand-in core program for the tests. Started as "kyr PIPE kyr_XXXX", it appends its
// command line to starts.log beside itself and then follows behaviour.txt there, one step per
// line (without the file: connect, write {}):
//   sleep MS                 wait
//   waitfile PATH MS         wait until the file PATH exists, at most MS (a test's cue)
//   connect                  open the channel for writing (fails: exit code 3)
//   write TEXT               one message: the rest of the line
//   writehex HEX             one message: these bytes
//   writefile NAME SIZE      the file beside the program, in messages of SIZE bytes
//   flood MIB [SIZE [BYTE]]  MIB MiB (0: until the channel breaks) in messages of SIZE bytes
//                            (default 1 MiB) of the byte BYTE in hexadecimal (default 78, x)
//   foreign TEXT             a copy of this program connects and writes TEXT (it is not the
//                            program the runner started); this one waits for it to end
//   inherited [HANDLE]       one message: what it got from its starter (POSIX: where its
//                            descriptors lead; Windows: whether the handle of this hexadecimal
//                            value is open in it)
//   close                    close the channel
//   closeinherited           close every descriptor it got but 0-2 and the channel (POSIX)
//   exit CODE                end with this code
//   crash                    end as a crash does (Linux: SIGSEGV; Windows: access violation)
// Started as "kyr FOREIGN kyr_XXXX TEXT" it is such a copy: it connects, writes TEXT and ends.
#include "FakeCoreChannel.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace talvix::fakecore {

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

} // namespace

int fakeCoreMain(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "FOREIGN")
        return connectChannel(args[1]) && writeMessage(args[2]) ? 0 : 3;

    const std::string dir = selfDirectory();
    {
        std::ofstream log(dir + "starts.log", std::ios::app | std::ios::binary);
        std::string line;
        for (size_t i = 0; i < args.size(); ++i)
            line += (i > 0 ? " " : "") + args[i];
        log << line << "\n";
        std::ofstream(dir + "pids.log", std::ios::app | std::ios::binary) << ownProcessId() << "\n";
    }
    if (args.size() != 2 || args[0] != "PIPE") return 2;
    const std::string& name = args[1];

    std::string script = readFile(dir + "behaviour.txt");
    if (script.empty()) script = "connect\nwrite {}\n";
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
        if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoul(arg)));
        } else if (verb == "waitfile") {
            const size_t last = arg.rfind(' ');
            const std::string path = arg.substr(0, last);
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::milliseconds(std::stoul(arg.substr(last + 1)));
            while (!std::ifstream(path) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (verb == "connect") {
            if (!connectChannel(name)) return 3;
        } else if (verb == "write") {
            if (!writeMessage(arg)) return 4;
        } else if (verb == "writehex") {
            if (!writeMessage(fromHex(arg))) return 4;
        } else if (verb == "writefile") {
            std::istringstream a(arg);
            std::string file;
            size_t chunk = 0;
            a >> file >> chunk;
            const std::string bytes = readFile(dir + file);
            for (size_t at = 0; at < bytes.size(); at += chunk)
                if (!writeMessage(bytes.substr(at, chunk))) return 4;
        } else if (verb == "flood") {
            std::istringstream a(arg);
            unsigned long long mib = 0, size = 1u << 20;
            std::string byte = "78";
            a >> mib >> size >> byte;
            const std::string message(size, fromHex(byte)[0]);
            const unsigned long long total = mib << 20;
            for (unsigned long long sent = 0; mib == 0 || sent < total; sent += size)
                if (!writeMessage(message)) break;
        } else if (verb == "foreign") {
            runCopy({"FOREIGN", name, arg});
        } else if (verb == "inherited") {
            if (!writeMessage(inheritedReport(arg))) return 4;
        } else if (verb == "close") {
            closeChannel();
        } else if (verb == "closeinherited") {
            closeInherited();
        } else if (verb == "crash") {
            crash();
        } else if (verb == "exit") {
            return std::atoi(arg.c_str());
        }
    }
    closeChannel();
    return 0;
}

} // namespace talvix::fakecore
