#pragma once
// The check's report: what Run would do to the database as it is now and once
// the rows that stop it are dealt with, the rights against what Run needs, the
// pictures' bytes before and after, the run's expected time at the measured
// distance, and the stopping rows as a table. Short, plain text.

#include "ListingPlan.h"
#include "Rights.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace dwindle::check {

// Round trips between the window and the server, counted through the
// delaying proxy (scripts/bench.sh --rtt 0 200 1000): the window moves a
// picture in pieces of 16 KB, one round trip each. Reading one takes two more
// (opening it and asking its length), writing one back two more (creating the
// new picture, and the update); the run's own are Connect, the two
// statements, the commit and the detach at the program's end. On 1000
// generated portraits the count so made is 13835, the proxy's 13836 or 13837.
inline constexpr std::int64_t kBytesPerRoundTrip = 16384;
inline constexpr double kRoundTripsPerReadRow = 2;
inline constexpr double kRoundTripsPerWrittenRow = 2;
inline constexpr double kRoundTripsPerRun = 14;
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

struct PlanSummary {
    int listed = 0;
    std::vector<std::pair<std::string, int>> types; // displayed type, rows; most rows first
    std::vector<const PlannedRow*> stops;           // in the run's order
    int writtenBeforeStop = 0;                       // rows the run writes before its first stop
    int handledBeforeStop = 0;                       // "JPG" rows it handles before it
    int write = 0, keep = 0, pass = 0;               // over all rows
    std::int64_t storedBytes = 0;                    // every picture Run reads
    std::int64_t afterNow = 0;                       // the same pictures after the run as things are
    std::int64_t afterDealtWith = 0;                 // after a run with the stopping rows dealt with
    double workSeconds = 0;                          // the decode and re-encode of every handled row
};

PlanSummary summarize(const ListingPlan& plan);

// The round trips of the run, for the rows up to limitRow (0: all, as if no
// row stopped the run).
double expectedRoundTrips(const ListingPlan& plan, int limitRow = 0);

// The run's expected time in seconds: the window's work on every handled row
// and the round trips at roundTripSeconds, for the rows up to limitRow (0: all,
// as if no row stopped the run).
double expectedSeconds(const ListingPlan& plan, double roundTripSeconds, int limitRow = 0);

struct ReportHeader {
    std::string database;   // "server:path" as the settings compose it
    std::string serverVersion;
    double roundTripSeconds = 0;
    RightsCheck rights;
};

void writeReport(std::ostream& out, const ReportHeader& header, const ListingPlan& plan);
// The numbers behind the report's time line, on one line for a program to
// read: "expected S round_trip S work S read N written N round_trips N", the
// expected seconds of the whole run (as if no row stopped it), the measured
// round trip, the timed decode and re-encode of the rows Run reads, how many
// of those rows it reads only and how many it writes back, and the run's
// expected round trips.
void writeEstimate(std::ostream& out, const ReportHeader& header, const ListingPlan& plan);

// The report's head alone, for a user who may not read the listing.
void writeRightsOnly(std::ostream& out, const ReportHeader& header);

// How a stored type reads in the report: quoted, blanks shown, "NULL" for none.
std::string displayType(const PlannedRow& row);

} // namespace dwindle::check
