// A SATA hard disk for the core's benchmark: it answers as a real one does at a given hour, with
// thirty SMART attributes of which only the first `changing` of the ones that really move do
// (power-on hours, LBAs written and read, temperature, ...). With all thirty changing, every
// attribute's raw value changes every hour: the worst case.
#pragma once

#include "decode/DeviceDisk.h"
#include "history/History.h"

namespace kyr::bench {

constexpr int SMART_ATTRIBUTES = 30;

class BenchSataDisk : public DiskDevice {
  public:
    // Disk `number` (its serial and model follow from it) at the clock `now`.
    BenchSataDisk(int number, UnixTime now, int changing);

    // The descriptor, the geometry, the SMART data and its thresholds; nothing else.
    std::optional<std::string> ask(DiskQuestion question) override;

  private:
    std::string descriptor() const;
    std::string smartData() const;
    std::string smartThresholds() const;

    int number_;
    UnixTime now_;
    int changing_;
};

} // namespace kyr::bench
