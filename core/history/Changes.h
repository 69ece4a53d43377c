// What changed of a disk over its history: the document's "changes", and the growth of its
// sector counts that the verdict weighs.
#pragma once

#include "history/History.h"

namespace kyr {

// A raw value of attribute `id` (05, C5, C6) as a count of sectors, as the verdict reads the
// attribute that the disk reports now; none where the disk has no such count.
std::optional<std::uint64_t> sectorsOf(const DiskFacts& facts, int id, std::uint64_t raw);

// The sector counts (05, C5, C6, as the verdict reads them) that differ between the earliest
// sample of the last 30 days and now.
std::vector<CounterGrowth> sectorGrowth(const DiskPast& past, const DiskSample& now,
                                        const DiskFacts& facts);

// The least history that gives an estimate of the life left: so many days, and a growth of
// percentage used of at least one point over them.
constexpr double LIFE_ESTIMATE_DAYS = 14;

// "changes": the first sample's time, the samples kept (`samples`, this run's included), the
// figures of the last 30 days and since the first sample, the life left at the rate of wear,
// and all of it in words.
Json diskChanges(const DiskPast& past, const DiskSample& now, const DiskFacts& facts,
                 long long samples);

} // namespace kyr
