/*
 * Puts into words why a list came out without items, in three stages that each go a step deeper.
 * coreProgramProblem looks at the program file itself, outputProblem at what one run wrote and how
 * that run ended, and contentsProblem at the parsed document along the paths the list's contents
 * entries give. The first two return an empty string where they find no problem. The last takes it
 * as given that no item came out, so its text is never empty. Nothing is kept between calls.
 */
#include "EmptyReasons.h"

#include "runner/PipeRunner.h"
#include "support/FileRead.h"

#include <algorithm>
#include <vector>

namespace talvix::tree {

namespace {

std::string pathText(const config::StringList& path) {
    std::string text;
    for (const auto& name : path)
        text += (text.empty() ? "" : ", ") + name;
    return "[" + text + "]";
}

// The text the names lead to from the top object; empty where they lead to none.
std::string textAt(const support::JsonValue& document, const config::StringList& names) {
    // An entry that names no path has no reason of its own to offer.
    if (names.empty()) return {};
    support::JsonValue node = document;
    for (const auto& name : names) {
        // Only objects are searched by name, so a path that runs into an array or a plain value
        // ends here with an empty text.
        const auto member = node.isObject() ? node.find(name) : std::nullopt;
        if (!member) return {};
        node = *member;
    }
    // A number, object or array at the end of the path counts as no text, which leaves the
    // caller's own wording in place.
    return node.isString() ? std::string(node.text()) : std::string();
}

} // namespace

std::string coreProgramProblem(const std::string& core) {
    // Existence is tested first, so that a missing file brings the advice to put it back and not
    // the one about chmod.
    if (!support::fileExists(core))
        return "the core program " + core + " is missing: put it back from the package";
    if (!support::mayRun(core))
        return "the core program " + core + " is not executable: chmod +x it";
    return {};
}

namespace {

std::string hex8(uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    // Goes from the top four bits down and keeps leading zeros: 5 gives 0x00000005. The shift must
    // be signed, as the loop ends when it drops to -4.
    for (int shift = 28; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

// How the program ended, after "the core program": "ended with code 3", "was killed by signal
// SIGSEGV (11)", "crashed (access violation, 0xC0000005)"; "" when not known.
std::string endWords(const runner::ProgramEnd& end) {
    switch (end.kind) {
    case runner::ProgramEnd::exited:
        // Windows codes are 32 bits; exit(-1) is meant as -1.
        return "ended with code " + std::to_string(static_cast<int32_t>(end.code));
    case runner::ProgramEnd::signalled:
        return "was killed by signal " + (end.words.empty()
                                              ? std::to_string(end.code)
                                              : end.words + " (" + std::to_string(end.code) + ")");
    case runner::ProgramEnd::crashed:
        return "crashed (" + (end.words.empty() ? "" : end.words + ", ") + hex8(end.code) + ")";
    case runner::ProgramEnd::unknown:
        break;
    }
    // Callers test for the unknown kind before they build a sentence around this text; otherwise
    // it would have a gap in the middle.
    return {};
}

constexpr char BY_HAND[] = "run it by hand with --print to see why";

// Why a run gave no text at all.
std::string noOutputProblem(int32_t timelimit, const runner::RunOutcome& run) {
    const std::string limit = std::to_string(timelimit) + " ms";
    switch (run.kind) {
    case runner::RunOutcome::notStarted:
        return "the core program could not be started" +
               (run.reason.empty() ? std::string() : ": " + run.reason);
    case runner::RunOutcome::channelFailed:
        return "the plugin's channel to the core program failed" +
               (run.reason.empty() ? std::string() : ": " + run.reason);
    case runner::RunOutcome::flooded:
        // The shift turns bytes into whole MiB, rounding down: 3145728 bytes read as 3.
        return "the core program wrote more than " +
               std::to_string(runner::MAX_OUTPUT_BYTES >> 20) +
               " MiB, more than the plugin takes: run it by hand with --print to see what it "
               "writes";
    case runner::RunOutcome::timedOut:
        return (run.connected ? "the core program gave no answer within "
                              : "the core program did not connect to the plugin within ") +
               limit + ": raise the list's timelimit, or run it by hand with --print";
    // A finished run is the one kind explained by the program's end, which the tests below take in
    // turn: code 0, another code, a signal or crash, then unknown.
    case runner::RunOutcome::finished:
        break;
    }
    const runner::ProgramEnd& end = run.end;
    if (end.kind == runner::ProgramEnd::exited && end.code == 0)
        return run.connected ? std::string("the core program ended (code 0) without writing its "
                                           "document: ") +
                                   BY_HAND
                             : std::string("the core program ended (code 0) without connecting to "
                                           "the plugin: is it the plugin's own core program? ") +
                                   "Run it by hand with --print";
    if (end.kind == runner::ProgramEnd::exited)
        return "the core program " + endWords(end) + " before it wrote its document: " + BY_HAND;
    if (end.kind != runner::ProgramEnd::unknown)
        return "the core program " + endWords(end) + " before it answered";
    return std::string("the core program ended before it wrote its document: ") + BY_HAND;
}

} // namespace

std::string outputProblem(std::string_view output, const support::JsonDocument* doc,
                          int32_t timelimit, const runner::RunOutcome& run) {
    // Tested before doc, because without any text the run's outcome says more than a parse error
    // would.
    if (output.empty()) {
        // Comes before the run's outcome, since a timeout would otherwise be put down to a slow
        // program and not to the setting.
        if (timelimit <= 0)
            return "its time limit of " + std::to_string(timelimit) +
                   " ms ends the run before the core program answers";
        return noOutputProblem(timelimit, run);
    }
    if (doc == nullptr) {
        // The offset counts from 0 and the message from 1, so an error at offset 0 is reported as
        // byte 1.
        const size_t at = support::JsonDocument::firstErrorAt(output);
        std::string why = "the core program wrote " + std::to_string(output.size()) +
                          " bytes that are no JSON document: the first error is at byte " +
                          std::to_string(at + 1);
        const runner::ProgramEnd& end = run.end;
        const bool clean = end.kind == runner::ProgramEnd::exited && end.code == 0;
        // The ending is added only where it may account for broken text, as in "; then it ended
        // with code 3". Code 0 and an unknown end add nothing.
        if (run.kind == runner::RunOutcome::finished && !clean &&
            end.kind != runner::ProgramEnd::unknown)
            why += "; then it " + endWords(end);
        return why;
    }
    if (!doc->root().isObject()) return "the core program's document is not a JSON object";
    return {};
}

std::string contentsProblem(const support::JsonValue& document,
                            const config::TcfDataListRec& dataList) {
    if (dataList.contents.empty()) return "the list has no contents entries";
    std::string why;
    std::vector<std::string> said;
    for (const auto& entry : dataList.contents) {
        // Every entry's path starts again from the top object.
        support::JsonValue node = document;
        std::string problem;
        for (const auto& name : entry.path) {
            const auto member = node.isObject() ? node.find(name) : std::nullopt;
            // A member that is neither object nor array counts as not found, even at the last
            // name. The message gives the first name that fails: for [disks, list] where disks is
            // an array, that is "list".
            if (!member || !(member->isObject() || member->isArray())) {
                problem = "the path " + pathText(entry.path) + " finds no \"" + name +
                          "\" in the core program's document";
                break;
            }
            node = *member;
        }
        // After a failed step node still stands at the last container reached, so both tests here
        // first make sure that no problem was found.
        if (problem.empty() && node.isArray() && node.size() > 0)
            problem = "none of the " + std::to_string(node.size()) + " entries at " +
                      pathText(entry.path) + " gives an item";
        if (problem.empty())
            problem = node.isArray()
                          ? "the core program's document lists nothing at " + pathText(entry.path)
                          : "the contents entry at " + pathText(entry.path) + " gives no item";
        // The document's own word for it, where the entry names one.
        if (const auto own = textAt(document, entry.emptyReason); !own.empty()) problem = own;
        // Entries that fail alike are said once.
        if (std::find(said.begin(), said.end(), problem) != said.end()) continue;
        // Compared after the document's own wording has replaced the general one, so two entries
        // that lead to the same reason yield one sentence.
        said.push_back(problem);
        why += (why.empty() ? "" : "; ") + problem;
    }
    return why;
}

} // namespace talvix::tree
