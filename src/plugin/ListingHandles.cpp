#include "ListingHandles.h"

namespace talvix::plugin {

HANDLE ListingHandles::append(tree::Cursor cursor, std::unique_ptr<tree::tdtDriveInfoList> built) {
    if (built) tree_ = std::move(built);
    // Never 0, never the value of INVALID_HANDLE_VALUE, never one still open.
    do {
        ++lastHandle_;
    } while (lastHandle_ == 0 || lastHandle_ == reinterpret_cast<uintptr_t>(INVALID_HANDLE_VALUE) ||
             open_.count(lastHandle_) != 0);
    open_.emplace(lastHandle_, std::move(cursor));
    return reinterpret_cast<HANDLE>(lastHandle_);
}

tree::Cursor* ListingHandles::find(HANDLE handle) {
    const auto it = open_.find(reinterpret_cast<uintptr_t>(handle));
    return it == open_.end() ? nullptr : &it->second;
}

void ListingHandles::close(HANDLE handle) {
    open_.erase(reinterpret_cast<uintptr_t>(handle));
}

void ListingHandles::clear() {
    open_.clear();
    tree_.reset();
}

} // namespace talvix::plugin
