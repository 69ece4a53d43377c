// The core's document model: objects keep their members in the order they were put.
#pragma once

#include <nlohmann/json.hpp>

namespace kyr {

using Json = nlohmann::ordered_json;

} // namespace kyr
