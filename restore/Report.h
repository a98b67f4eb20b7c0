#pragma once
// What dwindle-restore prints: the plan (RestorePlan.h) for a person, and one
// line per picture id as tab-separated values for a script. The report reads
// the plan and decides nothing.

#include "Apply.h"
#include "RestorePlan.h"

#include <optional>
#include <ostream>
#include <string>

namespace dwindle::restore {

struct ReportHeader {
    std::string database; // the live database's connection string
    std::string copy;     // the copy's
    bool apply = false;
    bool named = false;             // --id named the ids looked at
    std::optional<Applied> applied; // written, read back and committed; with apply and none: it failed
    // The time from connecting to the plan's end, and with --apply to the
    // commit: measured at this distance and under this load.
    double planSeconds = 0;
    double seconds = 0;
};

// The whole program with --apply against its plan alone, on the same
// database: 1.59 and 1.60 (1000 generated portraits, 814 restored; bench:
// dwindle-bench-run --restore 1000, at load 4 to 6 on 2 cores). The apply
// writes each original and reads it back, the plan only reads.
inline constexpr double kApplyOverPlan = 1.6;

void writeReport(std::ostream& out, const ReportHeader& header, const RestorePlan& plan);

inline constexpr const char* kTsvHeader =
    "imageid\tlastname\tfirstname\tdecision\tlive_bytes\tcopy_bytes\trun_bytes\twhy";

// The header, then one line per id in the plan's order. decision is the
// decision's name ("restorable", "unchanged", "changed since", "not
// restorable by id", "no such id"), or "overwrite" for a changed id that
// --overwrite writes; a size is empty where the id has no single picture
// (NULL, several rows or none); run_bytes where the run does not write; why
// holds the reason of a changed id, or of one not restorable by id.
void writeTsv(std::ostream& out, const RestorePlan& plan);

} // namespace dwindle::restore
