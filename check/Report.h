#pragma once
// The check's report: the database's tables, the rights and the triggers
// against what Run needs, what Run would do to the database as it is now
// (where it stops, in the listing's numbers and the window's) and once the
// rows that stop it are dealt with, why it keeps what it keeps, the
// pictures' bytes before and after, the run's expected time at the measured
// distance, and the rows that stop it or that it keeps as damaged, as
// tables. Short, plain text; no line contradicts another.

#include "DatabaseMode.h"
#include "ListingPlan.h"
#include "Rights.h"
#include "TimeModel.h"
#include "Triggers.h"
#include "WriteTrial.h"
#include "db/BlobPieces.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace dwindle::check {

// A picture that more than one row of the listing shows (persons sharing an
// IMAGEID), or that IMAGES holds several of: the rows of that id in their
// order.
struct SharedPicture {
    PictureId imageId;
    std::vector<const PlannedRow*> rows;
};

// What the report knows beyond the plan.
struct ReportHeader {
    std::string database; // "server:path" as the settings compose it
    std::string serverVersion;
    double roundTripSeconds = 0;
    DeskLoad desk;                          // what the desk gives the run now, measured around the plan (TimeModel.h)
    std::string user;                       // the program's user, as the server names it
    std::vector<std::string> schemaMissing; // the tables and columns Run reads that the database lacks
    RightsCheck rights;
    std::vector<ImagesTrigger> triggers;       // those that Run's update fires
    std::optional<std::string> listingFailure; // the failure box's text when the count or listing fails
    std::optional<std::string> updateRefusal;  // the failure box's text when the server refuses the update
    std::optional<TrialWrite> trial;           // --try-write's outcome
    bool rehearsed = false;                    // --rehearse: the plan's writes were made and rolled back
    DatabaseMode mode;                         // read-only, IMAGES as a view, the server's version
    bool updateProbed = false;                 // the update was put to the server (updateRefusal holds its answer)
};

// What the server is taken to answer to Run's first write where the plan
// makes none, surest first: the write trial's answer, the refusal of the
// update probe, then the triggers' records (a use that nobody holds a right
// on); none where the write goes through as far as they tell.
std::optional<WriteRefusal> expectedRefusal(const ReportHeader& header);

// Everything the report says of the plan, worked out before a line is
// written.
struct PlanSummary {
    int listed = 0;
    int count = 0;                                  // the run's count statement: the window's "of N"
    std::vector<std::pair<std::string, int>> types; // displayed type, rows; most rows first
    std::vector<std::string> nearlyJpg;             // displayed types that look like "JPG" and are not it
    std::string idType;                             // IMAGEID's type where it is not INTEGER ("VARCHAR(10)")
    bool textIds = false;                           // IMAGEID is text
    // Where the run as things are stops: its first stopping row, or null when
    // it goes to the end (or stops before its first row: listingFailure).
    const PlannedRow* stop = nullptr;
    bool stopInferred = false; // the stop's text is the records' reading, not the failure box's
    std::optional<std::string> listingFailure;
    std::vector<const PlannedRow*> stops;   // every row that stops the run, in the run's order
    std::vector<const PlannedRow*> damaged; // kept because their decode made up pixels
    std::vector<const PlannedRow*> changed; // written, and the server kept other bytes (a rehearsal tells)
    std::vector<SharedPicture> shared;
    std::vector<SharedPicture> severalPictures; // ids whose IMAGES rows differ: never written
    int handled = 0;                            // rows typed exactly "JPG"
    int write = 0, keep = 0, pass = 0;          // over all rows, the stops aside
    int writesRefused = 0;                      // stops at a write: writes once the server lets them through
    int writtenBeforeStop = 0;                  // the writes before the stop
    std::map<KeepReason, int> keeps;            // the kept rows by reason
    int profiles = 0;                           // handled pictures with a colour profile
    int profilesWritten = 0;                    // of those, written (the profile is dropped)
    std::int64_t storedBytes = 0;               // every picture Run reads
    std::int64_t afterRun = 0;                  // the same pictures after the run as things are
    std::int64_t afterFixed = 0;                // ... and after a run with the stopping rows dealt with
    double workSeconds = 0;                     // the decode and re-encode of every handled row
    double seconds = 0;                         // the whole run's expected time at the measured distance
    double secondsToStop = 0;                   // as things are, up to the stop
};

PlanSummary summarize(const ReportHeader& header, const ListingPlan& plan);

// The run's exit status for a script: 1 where the run would stop or a
// right that it needs is missing, 0 otherwise.
int exitStatus(const ReportHeader& header, const ListingPlan& plan);

// The costs of the run on this desk as the check measured them, for the
// expected time (TimeModel.h).
RunCosts runCosts(const ReportHeader& header);

void writeReport(std::ostream& out, const ReportHeader& header, const ListingPlan& plan);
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
void writeEstimate(std::ostream& out, const ReportHeader& header, const ListingPlan& plan);

// The report's head alone, where the listing could not be read: the tables,
// the rights, the triggers and where the run stops.
void writeHeadOnly(std::ostream& out, const ReportHeader& header);

// How a stored type reads in the report: quoted, blanks shown, "NULL" for none.
std::string displayType(const RowOutcome& row);

// A message of several lines (the server's) on one line of the report, its
// lines joined with " / ".
std::string oneLine(const std::string& message);

} // namespace dwindle::check
