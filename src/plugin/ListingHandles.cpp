#include "ListingHandles.h"

namespace talvix::plugin {

HANDLE ListingHandles::append(std::unique_ptr<tree::tdtDriveInfoList> built) {
    if (built) {
        tree_ = std::move(built);
        builtAt_ = std::chrono::system_clock::now();
        // Generations start at 1 and skip the value of INVALID_HANDLE_VALUE.
        if (++generation_ == reinterpret_cast<uintptr_t>(INVALID_HANDLE_VALUE)) generation_ = 1;
    }
    ++appended_;
    return reinterpret_cast<HANDLE>(generation_);
}

tree::tdtDriveInfoList* ListingHandles::find(HANDLE handle) const {
    if (empty() || reinterpret_cast<uintptr_t>(handle) != generation_) return nullptr;
    return tree_.get();
}

void ListingHandles::clear() {
    tree_.reset();
    appended_ = 0;
}

} // namespace talvix::plugin
