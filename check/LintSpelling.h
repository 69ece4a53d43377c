// What a misspelt name most likely meant: names compared case- and dash-blind, by edits.
#pragma once

#include "config/ConfigKeys.h"

#include <string>

namespace talvix::check {

// The name in lower case, with "_" read as "-".
std::string foldedName(std::string s);

// The fewest one-character insertions, deletions and changes that turn a into b.
size_t editDistance(const std::string& a, const std::string& b);

// The known key a misspelt one most likely meant, or empty.
std::string likelyKey(const std::string& key, const config::ConfigSchema& schema);

} // namespace talvix::check
