// Runs queries side by side and keeps what answered in time: a drive that does not answer
// (a sleeping share, an empty optical drive) must not stall the whole run.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace kyr {

using Json = nlohmann::ordered_json;

// Each task's result, or none when it had not finished at the deadline (it goes on running
// until the process ends, and its result is dropped).
std::vector<std::optional<Json>> runWithDeadline(std::vector<std::function<Json()>> tasks,
                                                 std::chrono::steady_clock::time_point deadline);

} // namespace kyr
