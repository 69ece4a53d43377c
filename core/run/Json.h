// The core's document model: objects keep their members in the order they were put.
#pragma once

#include "support/DocumentMembers.h"

#include <nlohmann/json.hpp>

namespace kyr {

using Json = nlohmann::ordered_json;

// The document's member names, one constant each: members::percentageUsed.
namespace members = talvix::members;

} // namespace kyr
