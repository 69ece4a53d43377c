// Runs queries side by side and keeps what answered in time: a drive that does not answer
// (a sleeping share, an empty optical drive) must not stall the whole run.
#pragma once

#include "run/Json.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace kyr {

// Why a query gave no answer.
enum class Missing {
    None,
    Late,     // not answered by the deadline (it may still be running, or not have started)
    NoThread, // no thread could be made to run it
    Failed,   // it ended with an exception (out of memory, say)
};

// The document's words for it: "no answer within the core's time" and the like.
const char* missingText(Missing why);

struct Answer {
    std::optional<Json> value;
    Missing missing = Missing::None;
};

// At most this many threads run one call's queries; the others wait for a free one, in order.
constexpr size_t MAX_QUERY_THREADS = 32;

// Each task's answer, in the tasks' order. One that has not finished at the deadline goes on
// running until the process ends, and its result is dropped; one not started by then never
// starts.
std::vector<Answer> runWithDeadline(std::vector<std::function<Json()>> tasks,
                                    std::chrono::steady_clock::time_point deadline);

} // namespace kyr
