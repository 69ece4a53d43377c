// The README's examples of what a user sees, read from the README itself: the tests that hold
// the trees to them fail when a core's text changes without the README's.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace talvix::test {

// The quoted examples of the README from the first place that starts with `start` up to `end`
// (the end of its line where none is given), each on one line.
inline std::vector<std::string> readmeExamples(const std::string& start,
                                               const std::string& end = "") {
    std::ifstream in(std::string(TALVIX_SOURCE_DIR) + "/README.md", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string readme = s.str();
    const size_t from = readme.find(start);
    EXPECT_NE(from, std::string::npos) << start;
    if (from == std::string::npos) return {};
    const size_t to = end.empty() ? readme.find('\n', from) : readme.find(end, from);
    const std::string text = readme.substr(from, to - from);
    std::vector<std::string> quoted;
    for (size_t open = text.find('"'); open != std::string::npos;) {
        const size_t close = text.find('"', open + 1);
        if (close == std::string::npos) break;
        // A quote that the README wraps reads as one line.
        std::string example;
        for (char c : text.substr(open + 1, close - open - 1)) {
            const bool blank = c == '\n' || c == ' ';
            if (!blank || example.empty() || example.back() != ' ') example += blank ? ' ' : c;
        }
        quoted.push_back(example);
        open = text.find('"', close + 1);
    }
    return quoted;
}

// The README's examples of each verdict's summary form: "Health good", "Caution: 8 pending
// sectors", ...
inline std::vector<std::string> readmeSummaries() {
    return readmeExamples("What a user reads.", "(the core's `summary`)");
}

} // namespace talvix::test
