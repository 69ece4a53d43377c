#include "RunOutcome.h"

#include <algorithm>

namespace talvix::runner {

namespace {

// Per thread, as each thread runs its own builds. Held without a destructor: a thread of the
// host's may end after the module is gone, and must not run code of ours then.
struct StoredOutcome {
    RunOutcome::Kind kind = RunOutcome::timedOut;
    ProgramEnd::Kind endKind = ProgramEnd::unknown;
    uint32_t code = 0;
    bool connected = false;
    char words[64] = {};
    char reason[512] = {};
};

thread_local StoredOutcome stored;

template <size_t N> void copyText(const std::string& text, char (&to)[N]) {
    size_t n = std::min(text.size(), N - 1);
    // Not inside a character.
    while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::copy_n(text.data(), n, to);
    to[n] = '\0';
}

} // namespace

RunOutcome lastRunOutcome() {
    RunOutcome o;
    o.kind = stored.kind;
    o.end.kind = stored.endKind;
    o.end.code = stored.code;
    o.end.words = stored.words;
    o.connected = stored.connected;
    o.reason = stored.reason;
    return o;
}

void setLastRunOutcome(const RunOutcome& o) {
    stored.kind = o.kind;
    stored.endKind = o.end.kind;
    stored.code = o.end.code;
    stored.connected = o.connected;
    copyText(o.end.words, stored.words);
    copyText(o.reason, stored.reason);
}

} // namespace talvix::runner
