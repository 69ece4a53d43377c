// Where the doctor's tree gets its core output: a saved document, or a real run.
#pragma once

#include <optional>
#include <string>

namespace talvix::check {

// When set, every run of the tree answers with this document instead of starting a program.
std::optional<std::string>& savedDocument();

// Before the program ends: lets the runs that hit their time limit finish (for a few seconds
// at most), so that no run is still at work while the program tears itself down.
void awaitAbandonedRuns();

} // namespace talvix::check
