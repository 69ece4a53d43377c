// The doctor's report: lines a person reads from top to bottom.
#pragma once

#include <string>
#include <vector>

namespace talvix::check {

class Report {
  public:
    void line(const std::string& text, int indent = 0);
    void problem(const std::string& text); // counted, and listed under "problems"
    size_t problems() const { return problems_; }
    void print() const;

  private:
    std::vector<std::string> lines_;
    size_t problems_ = 0;
};

// The text in double quotes, its control characters escaped.
std::string quoted(const std::string& text);

} // namespace talvix::check
