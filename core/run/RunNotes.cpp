/*
 * Gathers entries from several threads under one mutex, which is held only for the push.
 */
#include "run/RunNotes.h"

namespace kyr {

void RunNotes::add(const char* part, const std::string& name, const std::string& reason) {
    Json entry = Json::object();
    entry[members::part] = part;
    entry[members::name] = name;
    entry[members::reason] = reason;
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

Json RunNotes::entries() const {
    std::lock_guard lock(mutex_);
    // The copy is made before the lock is released.
    return entries_;
}

} // namespace kyr
