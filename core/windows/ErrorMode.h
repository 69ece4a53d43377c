// Windows only: no system message box ("There is no disk in the drive") from a query of ours;
// the core is hidden, so nobody could answer it.
#pragma once

#include <windows.h>

namespace kyr {

// For the life of the object, on the calling thread alone where the system has a per-thread
// error mode (Windows 7 and later); elsewhere the process's mode is set once, for the rest of
// the run, because queries on other threads still need it when this one ends.
class QuietErrorMode {
  public:
    QuietErrorMode();
    ~QuietErrorMode();
    QuietErrorMode(const QuietErrorMode&) = delete;
    QuietErrorMode& operator=(const QuietErrorMode&) = delete;

  private:
    bool own_ = false;
    DWORD old_ = 0;
};

} // namespace kyr
