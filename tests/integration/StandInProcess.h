// The stand-in file manager as a process of its own, for tests of what outlives a host.
#pragma once

#include <string>
#include <vector>

namespace talvix::test {

class StandInProcess {
  public:
    // Starts the stand-in built beside the test program with these arguments.
    explicit StandInProcess(const std::vector<std::string>& args);
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    bool started() const;
    // Ends it at once, as a crash or the task manager would, and waits for its end.
    void kill();

  private:
    struct Native;
    Native* native_;
};

// Whether the process of this id that runs program is gone within ms (an id that has passed
// to another program counts as gone).
bool programGoneWithin(unsigned long pid, const std::string& program, unsigned ms);

} // namespace talvix::test
