// What a tree construction can tell whoever watches it (the configuration doctor). The plugin
// builds with no observer: every hook is a null check.
#pragma once

#include "config/ConfigTypes.h"

#include <string>
#include <vector>

namespace talvix::tree {

struct TdtSectionValues;

enum class NodeReached { Object, Array, TopObject };

class BuildObserver {
  public:
    virtual ~BuildObserver() = default;
    // A list's run output (cached: no run was made for it) and whether it parsed to an object.
    virtual void listOutput(const config::TcfDataListRec&, const std::string& output, bool cached,
                            bool isObject) = 0;
    // Why a list's run feeds it nothing, told before its listOutput: the list that made the run,
    // the reason (as the drive's text says it), and every list that shares the run.
    virtual void runProblem(const config::TcfDataListRec& /*runBy*/, const std::string& /*why*/,
                            const std::vector<std::string>& /*lists*/) {}
    virtual void contentsNode(const config::TcfDataListContents&, NodeReached) = 0;
    // An item made from a node; kept when it holds at least one attribute.
    virtual void item(const config::TcfDataListContents&, const TdtSectionValues&, bool kept) = 0;
    // pattern: the index of the calibration applied, -1 when none matched or the value is not
    // a number; failed: the expression failed and the raw value stays.
    virtual void calibration(const config::TcfDataListContents&, const std::string& id,
                             const std::string& raw, int pattern, const std::string& result,
                             bool failed) = 0;
    virtual void section(const config::TcfDataListRec&, size_t items) = 0;
    // A name changed so that a path carries it and tells it apart; section: the section the
    // item stands in, empty for a section's own name.
    virtual void renamed(const std::string& /*section*/, const std::string& /*before*/,
                         const std::string& /*after*/, const std::string& /*why*/) {}
};

} // namespace talvix::tree
