#include "Verdict.h"

namespace kyr {

const char* verdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Good:
        return "good";
    case Verdict::Caution:
        return "caution";
    case Verdict::Bad:
        return "bad";
    case Verdict::Unknown:
        break;
    }
    return "unknown";
}

const std::vector<VerdictRule>& verdictRules() {
    static const std::vector<VerdictRule> rules;
    return rules;
}

DiskVerdict judgeDisk(const DiskFacts& facts) {
    DiskVerdict v;
    if (facts.asleep) v.reasons.push_back("in standby");
    return v;
}

void addVerdict(Json& disk, const DiskFacts& facts) {
    const DiskVerdict v = judgeDisk(facts);
    disk["verdict"] = verdictText(v.verdict);
}

} // namespace kyr
