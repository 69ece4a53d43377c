#include "ListingHandles.h"

namespace talvix::plugin {

namespace {

// What a handle's value is compared with.
uintptr_t valueOf(HANDLE handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

} // namespace

HANDLE ListingHandles::append(tree::Cursor cursor, std::unique_ptr<tree::tdtDriveInfoList> built,
                              std::chrono::system_clock::time_point builtAt) {
    if (built) {
        tree_ = std::move(built);
        builtAt_ = builtAt;
    }
    // Never 0, never all ones (INVALID_HANDLE_VALUE, also as a 32-bit value), never one still
    // open.
    do {
        ++lastHandle_;
    } while (lastHandle_ == 0 || lastHandle_ == UINT32_MAX || open_.count(lastHandle_) != 0);
    open_.emplace(lastHandle_, std::move(cursor));
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(lastHandle_));
}

tree::Cursor* ListingHandles::find(HANDLE handle) {
    if (valueOf(handle) > UINT32_MAX) return nullptr;
    const auto it = open_.find(static_cast<uint32_t>(valueOf(handle)));
    return it == open_.end() ? nullptr : &it->second;
}

void ListingHandles::close(HANDLE handle) {
    if (valueOf(handle) <= UINT32_MAX) open_.erase(static_cast<uint32_t>(valueOf(handle)));
}

void ListingHandles::clear() {
    open_.clear();
    tree_.reset();
}

} // namespace talvix::plugin
