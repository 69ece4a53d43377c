/*
 * Takes a snapshot of the listed entries' column values, then reads the same values over and over
 * on a second thread and counts the reads that differ. listedValues makes the snapshot on the
 * caller's thread; its items go to the constructor, which starts the thread. The counters and
 * samples are plain members written by that thread, so they may be read only after stop has joined
 * it.
 */
#include "ValueReader.h"

#include "Listing.h"

#include "plugin/PLUGIN_Types.h"

namespace talvix::host {

namespace {

// Copies the path because the call gets a writable pointer, and empties the buffer so that a call
// that writes nothing leaves an empty text. The size passed is in bytes, not characters.
int readValue(Plugin& p, const support::WideString& path, WCHAR (&buffer)[1024]) {
    support::WideString mutablePath = path;
    buffer[0] = 0;
    return p.FsContentGetValueW(mutablePath.data(), 0, 0, buffer, sizeof buffer, 0);
}

} // namespace

std::vector<ValueReader::Item> listedValues(Plugin& p) {
    std::vector<ValueReader::Item> items;
    if (p.FsContentGetValueW == nullptr || p.FsFindFirstW == nullptr) return items;
    for (const Listing& l : walkFolders(p, rootPath(), false))
        for (const Entry& e : l.entries) {
            WCHAR buffer[1024];
            const support::WideString path = childPath(l.path, e.name);
            readValue(p, path, buffer);
            items.push_back({path, buffer});
        }
    return items;
}

// thread_ is declared last in the class, so run starts only when the items, the flag and the
// counters exist.
ValueReader::ValueReader(Plugin& p, std::vector<Item> items)
    : p_(p), items_(std::move(items)), thread_([this] { run(); }) {}

ValueReader::~ValueReader() {
    stop();
}

void ValueReader::stop() {
    // The flag must be set before the join, or run would loop on. A second call, as from the
    // destructor after an explicit stop, finds nothing to join.
    done_ = true;
    if (thread_.joinable()) thread_.join();
}

void ValueReader::run() {
    if (p_.FsContentGetValueW == nullptr) return;
    // At least one round, however short the command.
    do {
        for (const Item& item : items_) {
            WCHAR buffer[1024];
            const int result = readValue(p_, item.path, buffer);
            ++reads_;
            const bool same = result == plugin::ft_stringw && item.value == buffer;
            if (same || result == plugin::ft_fieldempty) continue;
            ++wrongReads_;
            if (wrong_.size() < 5)
                wrong_.push_back(support::narrow(item.path) + " gave \"" + support::narrow(buffer) +
                                 "\" (result " + std::to_string(result) + ")");
        }
    } while (!done_);
}

} // namespace talvix::host
