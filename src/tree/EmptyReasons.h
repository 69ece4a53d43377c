// Why a list gave no section, in one line a user can act on: for the drive's properties and
// its copied-out file.
#pragma once

#include "config/ConfigTypes.h"
#include "runner/RunOutcome.h"
#include "support/JsonDocument.h"

#include <string>
#include <string_view>

namespace talvix::tree {

// What is wrong with the core program's file before any run ("" when it is there and, where
// the system says so, may run).
std::string coreProgramProblem(const std::string& core);

// Why a run's output feeds no list: nothing written (with how the run ended, or the list's time
// limit), or no JSON object (with the place of the first error, and the program's end where it
// was no clean one); "" when it is a JSON object.
std::string outputProblem(std::string_view output, const support::JsonDocument* doc,
                          int32_t timelimit, const runner::RunOutcome& run);

// Why a list whose run gave a JSON object made no items: each contents entry's path.
std::string contentsProblem(const support::JsonValue& document,
                            const config::TcfDataListRec& dataList);

} // namespace talvix::tree
