#pragma once
// The check's report: the database's tables, the rights and the triggers
// against what Run needs, what Run would do to the database as it is now
// (where it stops, in the listing's numbers and the window's) and once the
// rows that stop it are dealt with, why it keeps what it keeps, the
// pictures' bytes before and after, the run's expected time at the measured
// distance, and the rows that stop it or that it keeps as damaged, as
// tables. Short, plain text; no line contradicts another.

#include "DatabaseMode.h"
#include "LastingEffects.h"
#include "ListingPlan.h"
#include "Rights.h"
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

// Round trips between the window and the server, counted through the
// delaying proxy (scripts/bench.sh --rtt 0 200 1000): the window moves a
// picture in pieces of kBlobPieceBytes, one round trip each. Reading one
// takes two more (opening it and asking its length), writing one back two
// more (creating the new picture, and the update); the run's own are Connect,
// its three statements (the count, the listing, the ids of several
// pictures), the commit and the detach at the program's end. On 300
// generated portraits at 5 ms (scripts/bench.sh --rtt 5 300) the count so
// made is 4197, the proxy's 4198.
inline constexpr double kRoundTripsPerReadRow = 2;
inline constexpr double kRoundTripsPerWrittenRow = 2;
inline constexpr double kRoundTripsPerRun = 17;
// The window's time on a handled row against the decode and re-encode that
// the check times (its threads' processor time): the window also shows both
// sides, handles its events, and waits for the server to read and write the
// pictures. Measured on 1000 generated portraits, 2 cores shared with other
// builds: the window's time less its round trips at the measured distance,
// over the check's work, was 1.6 to 2.3 at load below 2 (scripts/bench.sh
// --rtt 0 1000, --rtt 5 1000 and --check, at 0 and 5 ms through the
// delaying proxy and on the direct connection), up to 2.7 at load 3. With
// 2.1 the estimate was 0.95 of the run at 0 ms and 1.03 at 5 ms (load 1).
inline constexpr double kWindowWorkFactor = 2.1;
// The same on a desk of several cores, where the window's run makes the
// rows' pictures ahead on the other cores (run/Runner.h) while its own thread
// shows and writes: measured on 2 cores, 1 worker (dwindle-bench-run --check,
// N = 200, 1000, 2000): 0.76, 0.79 and 0.71.
inline constexpr double kWindowWorkFactorAhead = 0.75;

// The factor for the window's run on this desk.
double windowWorkFactor() noexcept;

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
    std::string user;                       // the program's user, as the server names it
    std::vector<std::string> schemaMissing; // the tables and columns Run reads that the database lacks
    RightsCheck rights;
    std::vector<ImagesTrigger> triggers;       // those that Run's update fires
    std::optional<std::string> listingFailure; // the failure box's text when the count or listing fails
    std::optional<std::string> updateRefusal;  // the failure box's text when the server refuses the update
    std::optional<TrialWrite> trial;           // --try-write's outcome
    std::optional<TraceCheck> traces;          // --try-write or --rehearse where a trigger leaves traces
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

// The round trips of the run, for the rows up to limitRow (0: all, as if no
// row stopped the run).
double expectedRoundTrips(const ListingPlan& plan, int limitRow = 0);

// The run's expected time in seconds: the window's work on every handled row
// and the round trips at roundTripSeconds, for the rows up to limitRow (0: all,
// as if no row stopped the run).
double expectedSeconds(const ListingPlan& plan, double roundTripSeconds, int limitRow = 0);

void writeReport(std::ostream& out, const ReportHeader& header, const ListingPlan& plan);
// The numbers behind the report's time line, on one line for a program to
// read (--estimate): "expected S round_trip S work S read N written N
// round_trips N", the expected seconds of the whole run (as if no row stopped
// it), the measured round trip, the timed decode and re-encode of the rows
// Run reads, how many of those rows it reads only and how many it writes
// back, and the run's expected round trips.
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
