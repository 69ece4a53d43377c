// What one run collects from the core program: its bytes, made valid UTF-8 as they arrive.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvix::runner {

// Decoding on arrival keeps one copy only, and lets the bound apply to what is held: an
// invalid byte grows to three when it is replaced, so counting raw bytes is not enough.
class OutputBuffer {
  public:
    explicit OutputBuffer(size_t limit);

    // Adds the next bytes; false once the text held has passed the limit (it is then dropped
    // and every later call is refused too).
    bool append(std::string_view bytes);
    // The text; a sequence left unfinished at the end is replaced like any invalid one.
    std::string finish();

  private:
    bool withinLimit(); // drops the text once it has passed the limit

    std::string text_;
    std::string pending_; // the start of a character whose remaining bytes have not arrived
    size_t limit_;
    bool overflowed_ = false;
};

} // namespace talvix::runner
