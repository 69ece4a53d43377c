// The names volumes go by in the tree: what tells one from another first, each unique.
#pragma once

#include <string>
#include <vector>

namespace kyr {

struct TitleSource {
    std::string mountPoint;
    std::string label;
};

// One title per source, in order: the label, or else the mount point's last part ("root" for
// "/"); where two would read alike (letter case aside, as Total Commander compares), each of
// them takes the part of its mount point that tells it apart, in brackets after it.
std::vector<std::string> volumeTitles(const std::vector<TitleSource>& sources);

} // namespace kyr
