#include "ListingHandles.h"

namespace talvix::plugin {

namespace {

// What a handle's value is compared with; none for a value beyond 32 bits.
std::optional<uint32_t> keyOf(HANDLE handle) {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if (value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

} // namespace

TreeShare ListingHandles::inUse() const {
    const std::lock_guard lock(mutex_);
    TreeShare share = inUse_;
    share.generation = generation_;
    return share;
}

HANDLE ListingHandles::append(tree::Cursor cursor, TreeShare on, bool built, bool commands) {
    const std::lock_guard lock(mutex_);
    if (built && !inUse_ && on.generation == generation_) inUse_ = on;
    // Never 0, never all ones (INVALID_HANDLE_VALUE, also as a 32-bit value), never one still
    // open.
    do {
        ++lastHandle_;
    } while (lastHandle_ == 0 || lastHandle_ == UINT32_MAX || open_.count(lastHandle_) != 0);
    open_.emplace(lastHandle_, Listing{std::move(on), std::move(cursor), commands});
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(lastHandle_));
}

std::optional<ListedEntry> ListingHandles::next(HANDLE handle) {
    const auto key = keyOf(handle);
    if (!key) return std::nullopt;
    // A step is a few lookups on a tree that nobody changes: done under the lock, so that two
    // threads on one handle cannot tear its cursor.
    const std::lock_guard lock(mutex_);
    const auto it = open_.find(*key);
    if (it == open_.end()) return std::nullopt;
    Listing& l = it->second;
    ListedEntry e;
    if (!l.tree->findNext(l.cursor, e.level, e.isCommand)) return std::nullopt;
    if (e.isCommand && !l.commands) return std::nullopt; // a command entry ends its list
    e.name = tree::tdtDriveInfoList::getCurrentPositionString(l.cursor);
    e.value = tree::tdtDriveInfoList::getCurrentPositionValue(l.cursor);
    e.size = tree::tdtDriveInfoList::getCurrentPositionSize(l.cursor);
    e.builtAt = l.tree.builtAt;
    return e;
}

void ListingHandles::close(HANDLE handle) {
    const auto key = keyOf(handle);
    if (!key) return;
    Listing closed;
    {
        const std::lock_guard lock(mutex_);
        const auto it = open_.find(*key);
        if (it == open_.end()) return;
        closed = std::move(it->second);
        open_.erase(it);
    }
    // A tree whose last share this was is released here, outside the lock.
}

void ListingHandles::dropTree() {
    TreeShare tree;
    {
        const std::lock_guard lock(mutex_);
        tree = std::move(inUse_);
        inUse_ = {};
        ++generation_;
    }
    // Released outside the lock, when this was its last share.
}

void ListingHandles::clear() {
    std::unordered_map<uint32_t, Listing> dropped;
    TreeShare tree;
    {
        const std::lock_guard lock(mutex_);
        dropped.swap(open_);
        tree = std::move(inUse_);
        inUse_ = {};
        ++generation_;
    }
    // Released outside the lock: a large tree takes a while, and readers need not wait.
}

} // namespace talvix::plugin
