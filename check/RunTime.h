#pragma once
// The run's expected time at the distance that the check measured: the
// window's work on every handled row and the round trips it makes, for the
// rows of a plan.

#include "ListingPlan.h"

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

// The round trips of the run, for the rows up to limitRow (0: all, as if no
// row stopped the run).
double expectedRoundTrips(const ListingPlan& plan, int limitRow = 0);

// The run's expected time in seconds: the window's work on every handled row
// and the round trips at roundTripSeconds, for the rows up to limitRow (0: all,
// as if no row stopped the run).
double expectedSeconds(const ListingPlan& plan, double roundTripSeconds, int limitRow = 0);

} // namespace dwindle::check
