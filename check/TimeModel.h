#pragma once
// The window's run's expected time, from what the run will do (the rows it
// reads, the rows it writes, the pictures it decodes and encodes, the rows it
// shows, its round trips) and from what each of those costs on this desk, at
// this distance and under this load: the costs that the check measures while
// it plans (RunCosts: the round trip, its own timed read of every picture and
// decode and re-encode of every row, the desk's load around the plan), and
// the window's own costs, which the check cannot time since it shows nothing,
// measured by a benchmark (the constants below).
//
// The window's thread takes each row in turn: it reads rows ahead from the
// server and queues their pictures for the worker threads, shows each row at
// its turn and writes its re-encoding back. The run takes the longer of two
// times:
// - the road of the window's thread, row by row as the runner takes them:
//   every round trip at the measured distance, the first of each read and
//   write waking the server after the row's showing; the server's time on
//   each picture beyond its round trips, as the check's own read of it took
//   less the check's own processor time in it
//   (which carries the server's load and the desk's of the moment), and on
//   each re-encoding written back, from the check's reads by their sizes;
//   the window's own time on every row it shows; and the wait for a row's
//   pictures where the workers are behind: the few rows read ahead hide a
//   large picture's decode and re-encode only for their own time. The
//   window's own time and the work take as much longer as a busy thread
//   takes now among the desk's other busy threads;
// - the processor time that the run needs on this desk (the window's decode
//   and re-encode, its own time on the rows, and the server's time where the
//   server runs on this desk), over the cores that the run can have.
//
// A site's listing of many small pictures is mostly the window's own time per
// row and the server's per picture; one of large pictures mostly the work;
// one at a distance mostly round trips. None of the costs is fitted on one
// kind of listing (scripts/bench.sh --estimate sets the expected time beside
// the window's run on five kinds).

#include "ListingPlan.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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
// The check reads the same pictures in pieces of kLargeBlobPieceBytes, and
// as many round trips besides the pieces as the window.
inline constexpr double kCheckRoundTripsPerReadRow = 2;

// The window's own processor time on a handled row, beyond the pictures'
// decode and re-encode: its labels, the bar, the repaint of what changed,
// its messages between rows, and the client library's work on the read.
// With the two constants after it, measured by scripts/bench.sh --row-cost
// (dwindle-bench-run --row-cost 1000 3: the whole program's processor time
// per row on listings of 16 x 16, 128 x 171, 313 x 313 and 1200 x 1600
// pictures, less an empty listing's, beside the check's timed work on the
// same rows): on tiny pictures, where nothing else is left, 0.31 to 0.59 ms
// in ten sittings on 2 cores at load 0.4 to 5; the median taken.
inline constexpr double kWindowRowSeconds = 0.46e-3;
// And per pixel that the two picture boxes show (each shows at most its
// 313 x 313), the stored picture's and the re-encoding's, counted once: the
// 313 x 313 pictures against the tiny ones, 1.7 to 5.9 ns in six sittings,
// -0.2 to 4.7 ns in four quieter ones (a difference of small times); the
// first six's median kept.
inline constexpr double kWindowShownPixelSeconds = 4.0e-9;
// The picture boxes' size: a picture shows its top-left corner up to this.
inline constexpr int kShownSide = 313;
// The window's decode and re-encode of a picture over the check's timed
// work on it: the window also decodes the re-encoding to show it, keeps the
// images, and moves the bytes in smaller pieces, its client library's work
// on them included (the server's time taken from the check's reads leaves
// the check's own out). The 1200 x 1600 pictures against the 313 x 313
// ones, 1.53 to 1.63 in ten sittings.
inline constexpr double kWindowWorkFactor = 1.59;
// The server's time on a picture written back, beyond its round trips (the
// new picture's pages, the update), over its time on a picture of as many
// bytes read, which the check measures: build/bench/dwindle-bench-db 1000
// (100 KB pictures on the local server, each read, then read and written
// back: the write phase less the read phase, over the read phase), 1.2 to
// 1.36 in three sittings at load 3.5 to 3.9.
inline constexpr double kWriteOverReadPerByte = 1.25;

// What the desk gives the run now, measured around the check's plan
// (PlanClock).
struct DeskLoad {
    // The cores that the run can have: those that stood idle while the check
    // planned, and those that the check itself used (with the server's share,
    // where it runs on this desk), as a number of cores; 0: not measured.
    double cores = 0;
    // How much longer than its processor time a thread that keeps a core busy
    // takes now, as the other programs' busy threads take their share (1: a
    // core is free for it).
    double slowdown = 1;
    bool serverOnThisDesk = false; // the server's processor time is this desk's
    // How much longer a round trip takes after a pause (the window's first
    // of a row, after it showed the one before) than right after another:
    // the server's thread and the cores waking (roundTripWake).
    double wakeSeconds = 0;
};

// What the expected time is made of beyond the plan's own rows.
struct RunCosts {
    double roundTripSeconds = 0; // one round trip at this distance (the median of the version questions)
    int workers = 0;             // the worker threads of the window's run on this desk
    DeskLoad desk;
};

// The expected time and its parts, in seconds of the run.
struct ExpectedTime {
    double seconds = 0;    // the whole: the longer of road and processor
    double road = 0;       // the window's thread's own road
    double processor = 0;  // the processor time needed over the cores there are
    double reads = 0;      // the reads: their round trips and the server's time on the bytes
    double writes = 0;     // the writes, the same
    double show = 0;       // the window's own time on the rows it shows
    double work = 0;       // the decode and re-encode as the run spends them (shared by its threads)
    double workCpu = 0;    // the window's decode and re-encode, in processor seconds
    double roundTrips = 0; // the run's round trips
    double cores = 0;      // the cores that the processor time was shared by
};

// The run's round trips, for the rows up to limitRow (0: all, as if no row
// stopped the run).
double expectedRoundTrips(const ListingPlan& plan, int limitRow = 0);

// The run's expected time for the rows up to limitRow (0: all, as if no row
// stopped the run). Never below its work.
ExpectedTime expectedTime(const ListingPlan& plan, const RunCosts& costs, int limitRow = 0);
double expectedSeconds(const ListingPlan& plan, const RunCosts& costs, int limitRow = 0);

// The pause after which a round trip is taken to meet a sleeping server: a
// row's showing lasts about as long.
inline constexpr std::chrono::microseconds kWakePause{1000};

// How much longer a round trip (roundTrip makes one) takes after a pause of
// kWakePause than right after another, in seconds: the medians of nine of
// each; 0 where the pause costs nothing. A round trip after a pause costs
// 0.17 to 0.21 ms against 0.06 ms on the local server at load 4.5 on 2
// cores: the server's thread and the idle cores wake.
double roundTripWake(const std::function<void()>& roundTrip);

// Whether the server named as the settings name it ("127.0.0.1",
// "localhost/3051", "[::1]") is this desk.
bool serverOnThisDesk(const std::string& server);

// What the check's clock saw while it planned.
struct PlanMeasures {
    double wallSeconds = 0;    // the plan's wall-clock time
    double processSeconds = 0; // the check's processor time meanwhile, all its threads
    double idleSeconds = -1;   // the desk's idle processor time meanwhile, all cores; -1: unknown
    double othersRunning = -1; // other programs' threads running or waiting for a core, on average; -1: unknown
    double serverSeconds = 0;  // the server's time on the check's reads beyond their round trips
    bool serverOnThisDesk = false;
    double deskCores = 1; // the desk's cores
};

// The desk's load from what the clock saw: the cores that the run can have
// are the idle ones and those that the check and, where it runs here, the
// server used (no more than the desk has); a busy thread's slowdown is its
// share of the cores among the other programs' busy threads, of which the
// server's answering the check is none.
DeskLoad deskLoad(const PlanMeasures& measures);

// The check's own clock around its plan: the wall-clock time, the
// processor time of the check's process, and the desk's idle processor time
// meanwhile (/proc/stat); and, sampled every 10 ms on a thread of its own,
// the other programs' threads that wanted a core (/proc/stat's
// procs_running, less the check's own running threads).
class PlanClock {
public:
    PlanClock(); // starts
    ~PlanClock();
    PlanClock(const PlanClock&) = delete;
    PlanClock& operator=(const PlanClock&) = delete;

    // Stops the clock; the desk's load during the plan, with the server's
    // share from the plan's timed reads where it runs on this desk.
    DeskLoad stop(const ListingPlan& plan, double roundTripSeconds, bool serverOnThisDesk);

private:
    void sample();
    void endSampling() noexcept;

    double wall_ = 0, process_ = 0, idle_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    double othersRunning_ = 0; // summed over the samples
    int samples_ = 0;
    std::thread sampler_;
};

} // namespace dwindle::check
