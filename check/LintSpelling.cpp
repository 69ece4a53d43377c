/*
 * Finds the schema key nearest to an unknown one, by the number of single-character edits between
 * their folded names.
 */
#include "LintSpelling.h"

#include <algorithm>
#include <vector>

namespace talvix::check {

std::string foldedName(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    std::replace(s.begin(), s.end(), '_', '-');
    return s;
}

// Keeps one row of the usual table: before row[j] is overwritten, up saves it as the next column's
// diagonal.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::string likelyKey(const std::string& key, const config::ConfigSchema& schema) {
    std::string best;
    // Only distances of 0 to 2 can win, and the earlier key wins a tie. "Time_Limit" folds to
    // "time-limit", one edit from "timelimit".
    size_t bestDistance = 3;
    for (const config::ConfigKey& k : schema.keys) {
        const size_t d = editDistance(foldedName(key), foldedName(k.name));
        if (d < bestDistance) best = k.name, bestDistance = d;
    }
    return best;
}

} // namespace talvix::check
