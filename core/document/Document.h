// The document that the core reports: what the queries answered by the deadline, in the shape
// that configurations address ("program", "version", "computer", "volumes", "disks", "health",
// "nvme", "allVolumes", "allDisks"), and "incomplete": each part that was not read whole, and
// why (empty when all was). A volume or disk that names its "kind" (a container's or an image's
// mount; a loop, zram or ram device) is only in the "all" lists.
#pragma once

#include "document/RunQueries.h"

#include <chrono>
#include <string>

namespace kyr {

// Runs the queries side by side. What had not answered at the deadline is listed in
// "incomplete", and shown with what is known of it without asking (a disk's name and device,
// with the reason as its verdict's), or left out where nothing is.
Json assembleDocument(ReportQueries queries, std::chrono::steady_clock::time_point deadline);

// The document as text, every string valid UTF-8 (system texts such as mount points are bytes,
// not always UTF-8); indent -1 for one line.
std::string documentText(const Json& document, int indent = -1);

} // namespace kyr
