// The upper-case table's lookup: a binary search over runs of units that
// share a stride and an offset; see upper_case_table.h.
#include "base/upper_case_table.h"

#include <algorithm>
#include <iterator>

namespace zet {

namespace {

struct CaseRun {
    unsigned first;
    unsigned last;
    unsigned stride;
    int offset;
};

constexpr CaseRun kRuns[] = {
#include "base/upper_case_table.inc"
};

static_assert(std::is_sorted(std::begin(kRuns), std::end(kRuns),
                             [](const CaseRun& a, const CaseRun& b) { return a.last < b.first; }));

}  // namespace

char16_t upperCaseFromTable(char16_t unit) noexcept {
    const unsigned code = unit;
    const CaseRun* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), code,
                                          [](unsigned value, const CaseRun& r) { return value < r.first; });
    if (run == std::begin(kRuns)) return unit;
    --run;
    if (code > run->last || (code - run->first) % run->stride != 0) return unit;
    return static_cast<char16_t>(static_cast<int>(code) + run->offset);
}

}  // namespace zet
