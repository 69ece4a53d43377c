#include "CrashReport.h"
#include "Output.h"

#include <windows.h>

#include <cstdio>

namespace talvix::host {

namespace {

LONG WINAPI report(EXCEPTION_POINTERS* info) {
    // A floating-point trap leaves its flag raised; clear it before printing anything.
    asm volatile("fnclex");
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    char line[64];
    std::snprintf(line, sizeof line, "crash: exception 0x%08lX",
                  static_cast<unsigned long>(r->ExceptionCode));
    print(line);
    ExitProcess(r->ExceptionCode);
}

} // namespace

void reportCrashes() {
    SetUnhandledExceptionFilter(report);
}

} // namespace talvix::host
