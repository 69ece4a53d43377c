// A second thread that reads the Value column of every entry in a loop, as Double Commander's
// worker thread does while its UI thread lists, copies and refreshes.
#pragma once

#include "Plugin.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace talvix::host {

class ValueReader {
  public:
    struct Item {
        support::WideString path;
        support::WideString value; // what the column showed before the thread started
    };
    // Starts reading these items' values.
    ValueReader(Plugin& p, std::vector<Item> items);
    ~ValueReader();
    ValueReader(const ValueReader&) = delete;
    ValueReader& operator=(const ValueReader&) = delete;

    // Stops the thread; then: how often it read, and the reads that were neither the value
    // shown before nor empty (no tree between a refresh and the next listing).
    void stop();
    long reads() const { return reads_; }
    long wrongReads() const { return wrongReads_; }
    const std::vector<std::string>& firstWrong() const { return wrong_; }

  private:
    void run();
    Plugin& p_;
    std::vector<Item> items_;
    std::atomic<bool> done_{false};
    long reads_ = 0;
    long wrongReads_ = 0;
    std::vector<std::string> wrong_;
    std::thread thread_;
};

// Every entry of the tree with the value its column shows now: the host lists before it reads.
std::vector<ValueReader::Item> listedValues(Plugin& p);

} // namespace talvix::host
