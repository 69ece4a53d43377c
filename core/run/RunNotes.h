// What a run could not read whole, gathered from the queries' threads.
#pragma once

#include "run/Json.h"

#include <mutex>
#include <string>

namespace kyr {

// What a run could not read whole, for the document's "incomplete" list: one entry per part,
// each with "part" (what kind: "disk", "volume", "computer", "file", "udisks2"), "name" (which
// one) and "reason". Shared by the run's queries, which may add to it from their threads.
class RunNotes {
  public:
    void add(const char* part, const std::string& name, const std::string& reason);
    Json entries() const;

  private:
    mutable std::mutex mutex_;
    Json entries_ = Json::array();
};

} // namespace kyr
