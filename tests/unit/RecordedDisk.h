// A disk that answers from a recorded fixture (tests/fixtures/disks/*.disk). Each answer is
// written by hand from the record's public layout:
//
//   [descriptor]            one section per question the disk answers; a missing one is refused
//   size 88                 the answer's length in bytes, zero-filled
//   base 48                 offsets that follow count from here (default 0)
//   12 u32 40               a little-endian field: u8, u16, u32 or u64, decimal or 0x hex
//   40 text "JMicron"       bytes of text; \xNN writes any byte
//   6 bytes 05 33 00        bytes in hex
//   # a comment, also after a field
#pragma once

#include "decode/DeviceDisk.h"

#include <map>
#include <string>
#include <vector>

namespace talvix::test {

class RecordedDisk : public kyr::DiskDevice {
  public:
    // Throws std::runtime_error, naming the line, when the fixture cannot be read.
    static RecordedDisk load(const std::string& path);

    std::optional<std::string> ask(kyr::DiskQuestion question) override;

    std::vector<kyr::DiskQuestion> asked;

  private:
    std::map<kyr::DiskQuestion, std::string> answers_;
};

} // namespace talvix::test
