// kyr, the core program: reports the computer's drives as one JSON document.
//   kyr PIPE kyr_XXXX   writes the document into the plugin's channel of that name and ends
//   kyr --print         writes it, indented, to standard output
//   kyr --version       its version, and that of the SQLite linked in
#include "Channel.h"
#include "Core.h"
#include "Document.h"

#include "Version.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace kyr {

namespace {

constexpr auto RUN_BUDGET = std::chrono::milliseconds(1700); // the whole run stays within 2 s
// The collection, then the write. A reader that neither reads nor closes its end must not keep
// the program alive; the runner's own pipe wait is 10 s.
constexpr auto CHANNEL_LIFE = std::chrono::seconds(5);
constexpr int EXIT_TOO_LONG = 5;

Json collect() {
    return assembleDocument(reportQueries(), std::chrono::steady_clock::now() + RUN_BUDGET);
}

bool isUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// "kyr_" and one to eight upper-case hex digits: a process id, nothing that names a path.
bool validChannelName(const std::string& name) {
    if (name.size() < 5 || name.size() > 12 || name.compare(0, 4, "kyr_") != 0) return false;
    for (size_t i = 4; i < name.size(); ++i)
        if (!isUpperHexDigit(name[i])) return false;
    return true;
}

int fail(const char* message, int code) {
    std::fprintf(stderr, "kyr: %s\n", message);
    return code;
}

// Ends the process CHANNEL_LIFE from now, wherever its main thread then blocks.
void startWatchdog() {
    std::thread([] {
        std::this_thread::sleep_for(CHANNEL_LIFE);
        std::fputs("kyr: the channel did not take the document in time\n", stderr);
        endProcess(EXIT_TOO_LONG);
    }).detach();
}

} // namespace

int run(const std::vector<std::string>& args) {
    const std::string first = args.empty() ? "" : args[0];
    if (args.size() == 1 && first == "--version") {
        std::printf("kyr %s\nSQLite %s\n", TALVIX_VERSION_TEXT, sqlite3_libversion());
        return 0;
    }
    if (args.size() == 1 && first == "--print") {
        const std::string text = documentText(collect(), 2) + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (args.size() == 2 && first == "PIPE") {
        if (!validChannelName(args[1])) return fail("not a channel name of ours", 2);
        startWatchdog();
        switch (deliver(args[1], [] { return documentText(collect()); })) {
        case Delivery::Written:
            return 0;
        case Delivery::CannotOpen:
            return fail("cannot open the channel", 3);
        case Delivery::CannotWrite:
            return fail("cannot write to the channel", 4);
        }
    }
    return fail("usage: kyr PIPE kyr_XXXX | --print | --version", 2);
}

} // namespace kyr
