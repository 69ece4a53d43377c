#include "EmptyReasons.h"

#include "support/FileRead.h"

namespace talvix::tree {

namespace {

std::string pathText(const config::StringList& path) {
    std::string text;
    for (const auto& name : path)
        text += (text.empty() ? "" : ", ") + name;
    return "[" + text + "]";
}

} // namespace

std::string coreProgramProblem(const std::string& core) {
    if (!support::fileExists(core))
        return "the core program " + core + " is missing: put it back from the package";
    if (!support::mayRun(core))
        return "the core program " + core + " is not executable: chmod +x it";
    return {};
}

std::string outputProblem(std::string_view output, const support::JsonDocument* doc,
                          int32_t timelimit) {
    if (output.empty()) {
        if (timelimit <= 0)
            return "its time limit of " + std::to_string(timelimit) +
                   " ms ends the run before the core program answers";
        return "the core program gave no answer within " + std::to_string(timelimit) +
               " ms: it ended or was killed before it wrote, or took longer (run it by hand "
               "with --print to see why)";
    }
    if (doc == nullptr) {
        const size_t at = support::JsonDocument::firstErrorAt(output);
        return "the core program wrote " + std::to_string(output.size()) +
               " bytes that are no JSON document: the first error is at byte " +
               std::to_string(at + 1);
    }
    if (!doc->root().isObject()) return "the core program's document is not a JSON object";
    return {};
}

std::string contentsProblem(const support::JsonValue& document,
                            const config::TcfDataListRec& dataList) {
    if (dataList.contents.empty()) return "the list has no contents entries";
    std::string why;
    for (const auto& entry : dataList.contents) {
        support::JsonValue node = document;
        std::string problem;
        for (const auto& name : entry.path) {
            const auto member = node.isObject() ? node.find(name) : std::nullopt;
            if (!member || !(member->isObject() || member->isArray())) {
                problem = "the path " + pathText(entry.path) + " finds no \"" + name +
                          "\" in the core program's document";
                break;
            }
            node = *member;
        }
        if (problem.empty())
            problem = node.isArray()
                          ? "the core program's document lists nothing at " + pathText(entry.path)
                          : "the contents entry at " + pathText(entry.path) + " gives no item";
        why += (why.empty() ? "" : "; ") + problem;
    }
    return why;
}

} // namespace talvix::tree
