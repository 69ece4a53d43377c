// Follows a tree construction through its observer and says, list by list, what became of it.
#pragma once

#include "Report.h"

#include "tree/DataStorage.h"

#include <optional>

namespace talvix::check {

class Trace : public tree::BuildObserver {
  public:
    explicit Trace(Report& r) : report_(r) {}

    void listOutput(const config::TcfDataListRec&, const std::string& output, bool cached,
                    bool isObject) override;
    void runProblem(const config::TcfDataListRec& runBy, const std::string& why,
                    const std::vector<std::string>& lists) override;
    void contentsNode(const config::TcfDataListContents&, tree::NodeReached) override;
    void item(const config::TcfDataListContents&, const tree::TdtSectionValues&,
              bool kept) override;
    void calibration(const config::TcfDataListContents&, const std::string& id,
                     const std::string& raw, int pattern, const std::string& result,
                     bool failed) override;
    void section(const config::TcfDataListRec&, size_t items) override;

    void renamed(const std::string& section, const std::string& before, const std::string& after,
                 const std::string& why) override;

  private:
    // Numbers of an item's attributes that no number can hold: as written, or as scaled.
    void numbersOutOfRange(const config::TcfDataListContents&, const tree::TdtSectionValues&);

    Report& report_;
    size_t list_ = 0;
    size_t contents_ = 0;
    std::vector<std::string> pendingCalibrations_;
    // Why the next list's run feeds it nothing, when the tree said so.
    struct RunProblem {
        bool runByLimit; // the run's own list has a time limit of 0 or below
        std::string why;
        std::vector<std::string> lists;
    };
    std::optional<RunProblem> runProblem_;
};

} // namespace talvix::check
