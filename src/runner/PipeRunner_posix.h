// POSIX only: the parts of the runner that tests steer.
#pragma once

namespace talvix::runner {

// Tests only: false makes the runner do without pidfds, as on kernels before 5.3.
void setPidfdsForTests(bool use);

} // namespace talvix::runner
