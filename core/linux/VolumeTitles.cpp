#include "linux/VolumeTitles.h"

#include <map>
#include <string_view>

namespace kyr {

namespace {

std::vector<std::string> parts(std::string_view mountPoint) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < mountPoint.size()) {
        const size_t slash = mountPoint.find('/', at);
        const size_t end = slash == std::string_view::npos ? mountPoint.size() : slash;
        if (end > at) out.emplace_back(mountPoint.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string folded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The title with `depth` parts of the mount point after it: for a labelled volume its last
// parts, else the parts before its last one; the whole mount point once they run out.
std::string titleAt(const TitleSource& s, const std::vector<std::string>& p, size_t depth) {
    const bool labelled = !s.label.empty();
    std::string base = labelled ? s.label : p.empty() ? std::string("root") : p.back();
    if (depth == 0) return base;
    const size_t available = labelled ? p.size() : p.empty() ? 0 : p.size() - 1;
    if (depth > available) return base + " (" + (s.mountPoint.empty() ? "/" : s.mountPoint) + ")";
    const size_t end = labelled ? p.size() : p.size() - 1;
    std::string tail;
    for (size_t i = end - depth; i < end; ++i)
        tail += (tail.empty() ? "" : "/") + p[i];
    return base + " (" + tail + ")";
}

} // namespace

std::vector<std::string> volumeTitles(const std::vector<TitleSource>& sources) {
    std::vector<std::vector<std::string>> split;
    for (const auto& s : sources)
        split.push_back(parts(s.mountPoint));
    std::vector<size_t> depth(sources.size(), 0);
    std::vector<std::string> titles(sources.size());
    // Each round lengthens every title that another reads alike; a title that has run out of
    // parts stays as it is, and the last round numbers what is still alike.
    for (int round = 0; round < 64; ++round) {
        std::map<std::string, std::vector<size_t>> byTitle;
        for (size_t i = 0; i < sources.size(); ++i) {
            titles[i] = titleAt(sources[i], split[i], depth[i]);
            byTitle[folded(titles[i])].push_back(i);
        }
        bool grew = false;
        for (const auto& [title, members] : byTitle) {
            if (members.size() < 2) continue;
            for (size_t i : members) {
                const std::string longer = titleAt(sources[i], split[i], depth[i] + 1);
                if (longer != titles[i]) {
                    ++depth[i];
                    grew = true;
                }
            }
        }
        if (grew) continue;
        for (const auto& [title, members] : byTitle)
            for (size_t k = 1; k < members.size(); ++k)
                titles[members[k]] += " #" + std::to_string(k + 1);
        break;
    }
    return titles;
}

} // namespace kyr
