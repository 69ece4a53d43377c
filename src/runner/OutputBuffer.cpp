/*
 * Moves complete characters into the text and holds back an unfinished one until append brings its
 * other bytes or finish ends the input.
 */
#include "OutputBuffer.h"

#include "support/Utf8.h"

namespace talvix::runner {

OutputBuffer::OutputBuffer(size_t limit) : limit_(limit) {}

bool OutputBuffer::append(std::string_view bytes) {
    if (overflowed_) return false;
    size_t taken = 0;
    if (pending_.empty()) {
        taken = support::appendValidUtf8(text_, bytes, true);
        pending_.assign(bytes.substr(taken));
    } else {
        // Rare: a character split between two reads. Join only its few bytes with the rest.
        std::string joined = pending_;
        joined.append(bytes);
        taken = support::appendValidUtf8(text_, joined, true);
        pending_ = joined.substr(taken);
    }
    return withinLimit();
}

std::string OutputBuffer::finish() {
    if (overflowed_) return {};
    // No more bytes will come, so nothing is held back now.
    support::appendValidUtf8(text_, pending_, false);
    pending_.clear();
    if (!withinLimit()) return {};
    return std::move(text_);
}

bool OutputBuffer::withinLimit() {
    // The bytes held back count too; exactly limit_ bytes still pass.
    if (text_.size() + pending_.size() <= limit_) return true;
    overflowed_ = true;
    // Swapping frees the memory, which clear() may keep.
    std::string().swap(text_);
    pending_.clear();
    return false;
}

} // namespace talvix::runner
