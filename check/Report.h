#pragma once
// The check's report: the database's tables, the rights and the triggers
// against what Run needs, what Run would do to the database as it is now
// (where it stops, in the listing's numbers and the window's) and once the
// rows that stop it are dealt with, why it keeps what it keeps, the
// pictures' bytes before and after, the run's expected time at the measured
// distance, and the rows that stop it or that it keeps as damaged, as
// tables. Short, plain text; no line contradicts another.

#include "Assessment.h"
#include "db/BlobPieces.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace dwindle::check {

void writeReport(std::ostream& out, const ReportHeader& header, const Assessment& a);
// The numbers behind the report's time line, on one line for a program to
// read (--estimate): "expected S round_trip S work S read N written N
// round_trips N road S processor S reads S writes S show S cores N slowdown
// N wake S timed_work S", the expected seconds of the whole run (as if no
// row stopped it), the measured round trip, the decode and re-encode as the
// run spends them (its processor time shared by the cores it has: never
// above the expected seconds), how many of the rows Run reads it reads only
// and how many it writes back, the run's expected round trips; then the
// parts of the expected time (TimeModel.h, ExpectedTime), the cores the run
// can have, a busy thread's slowdown among the desk's other work, a round
// trip's waking after a pause, and the check's own timed decode and
// re-encode of the rows.
void writeEstimate(std::ostream& out, const ReportHeader& header, const Assessment& a);

// The report's head alone, where the listing could not be read: the tables,
// the rights, the triggers and where the run stops.
void writeHeadOnly(std::ostream& out, const ReportHeader& header, const Assessment& a);

// A message of several lines (the server's) on one line of the report, its
// lines joined with " / ".
std::string oneLine(const std::string& message);

} // namespace dwindle::check
