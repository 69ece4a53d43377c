// Any bytes: parsing gives a document or none, and walking it terminates.
#include "support/JsonDocument.h"
#include "support/JsonText.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace talvix::support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto doc = JsonDocument::parse({reinterpret_cast<const char*>(data), size});
    if (!doc) return 0;
    // An explicit stack instead of recursion, so deeply nested input uses heap rather than call
    // stack.
    std::vector<JsonValue> pending{doc->root()};
    while (!pending.empty()) {
        const JsonValue v = pending.back();
        pending.pop_back();
        (void)valueText(v);
        (void)v.find(v.key());
        // Each value taken off adds just its direct children, so the loop ends once the leaves are
        // used up.
        for (JsonValue child : v)
            pending.push_back(child);
    }
    return 0;
}
