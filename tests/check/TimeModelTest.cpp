// The run's expected time (check/TimeModel.h) on plans made by hand, each
// figure worked out by hand from what the rows cost: the window's own time
// on a row, the reads and writes at a distance, the processor time over the
// cores the desk gives, and the desk's load from what the check's clock saw.

#include "check/TimeModel.h"
#include "check/Report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace dwindle::check {
namespace {

constexpr double kClose = 1e-9;

// A handled row: its stored and re-encoded sizes, its picture's size, the
// check's timed work and read.
PlannedRow handled(int number, RowAction action, std::int64_t stored, std::int64_t shrunk, int width, int height,
                   double workSeconds, double readSeconds)
{
    PlannedRow r;
    r.row = number;
    r.type = "JPG";
    r.read = true;
    r.reencoded = true;
    r.action = action;
    r.reason = action == RowAction::Keep ? KeepReason::NotOverLimit : KeepReason::None;
    r.facts.storedBytes = stored;
    r.facts.shrunkBytes = shrunk;
    r.facts.width = width;
    r.facts.height = height;
    r.workSeconds = workSeconds;
    r.readSeconds = readSeconds;
    return r;
}

RunCosts costs(double roundTrip, int workers, double cores, double slowdown = 1, bool serverHere = false)
{
    RunCosts c;
    c.roundTripSeconds = roundTrip;
    c.workers = workers;
    c.desk.cores = cores;
    c.desk.slowdown = slowdown;
    c.desk.serverOnThisDesk = serverHere;
    return c;
}

// ---------------------------------------------------------------- many tiny pictures

// A listing of many tiny pictures: nothing to decode, nothing to read to
// speak of, right by the server. What is left is the window's own time on
// every row, each showing 16 x 16 pixels in its boxes; a thread that waits
// for its share of a core among others takes as much longer.
struct TinyCase {
    const char* name;
    double slowdown;
};

void PrintTo(const TinyCase& c, std::ostream* os)
{
    *os << c.name;
}

class TinyPictures : public ::testing::TestWithParam<TinyCase> {};

TEST_P(TinyPictures, CostTheWindowsOwnTimePerRow)
{
    ListingPlan plan;
    for (int i = 1; i <= 1000; ++i)
        plan.rows.push_back(handled(i, RowAction::Keep, 700, 600, 16, 16, 0, 0));
    const ExpectedTime t = expectedTime(plan, costs(0, 1, 2, GetParam().slowdown));
    // 1000 rows, 256 pixels shown each.
    const double own = 1000 * kWindowRowSeconds + 256000 * kWindowShownPixelSeconds;
    EXPECT_NEAR(t.show, own, kClose);
    EXPECT_NEAR(t.seconds, GetParam().slowdown * own, kClose);
}

INSTANTIATE_TEST_SUITE_P(Table, TinyPictures,
                         ::testing::Values(TinyCase{"AFreeCore", 1}, TinyCase{"ItsShareAmongOthers", 2.5}),
                         [](const ::testing::TestParamInfo<TinyCase>& p) { return std::string(p.param.name); });

// A picture that fills the boxes shows 313 x 313 of itself, however large.
TEST(WindowsOwnTime, CountsThePixelsTheBoxesShow)
{
    ListingPlan plan;
    plan.rows.push_back(handled(1, RowAction::Keep, 9000, 8000, 313, 313, 0, 0));
    plan.rows.push_back(handled(2, RowAction::Keep, 400000, 60000, 1200, 1600, 0, 0));
    plan.rows.push_back(handled(3, RowAction::Keep, 3000, 2000, 100, 400, 0, 0));
    const ExpectedTime t = expectedTime(plan, costs(0, 1, 2));
    // 97969 + 97969 + 100 * 313 = 227238 pixels.
    EXPECT_NEAR(t.show, 3 * kWindowRowSeconds + 227238 * kWindowShownPixelSeconds, kClose);
}

// ---------------------------------------------------------------- reads and writes

// A picture of 100000 bytes, read by the check in 6 ms at 1 ms a round trip:
// 2 round trips and 2 pieces of 65533 bytes, 4 ms; the check's own processor
// time in the read (its client library's) 1 ms, which the window's work
// factor counts on the window's side; the server's own time on it is the
// other 1 ms. The window reads it in 7 pieces of 16384 bytes: 9 round trips,
// 9 ms, and the same 1 ms of the server's: 10 ms. The run besides: its own
// 17 round trips, 17 ms; the row's showing (no pixels).
TEST(Reads, CostTheWindowsRoundTripsAndTheServersTimeAsTheCheckTookIt)
{
    ListingPlan plan;
    plan.rows.push_back(handled(1, RowAction::Keep, 100000, 90000, 0, 0, 0, 0.006));
    plan.rows.back().readOwnSeconds = 0.001;
    const ExpectedTime t = expectedTime(plan, costs(0.001, 1, 2));
    EXPECT_NEAR(t.reads, 0.010, kClose);
    EXPECT_NEAR(t.road, 0.017 + 0.010 + kWindowRowSeconds, kClose);
    EXPECT_NEAR(t.seconds, t.road, kClose);
    EXPECT_DOUBLE_EQ(t.roundTrips, 17 + 9);
}

// The server's time on a picture written back: the line through the check's
// reads by their sizes gives its time per picture and per byte, which a
// write takes kWriteOverReadPerByte times over. At 0.5 ms a round trip: a
// picture of 10000 bytes read in 3.5 ms (3 round trips, 1.5 ms: the server
// 2 ms), one of 30000 bytes in 5.5 ms (the server 4 ms): 1 ms a picture and
// 0.1 us a byte. The second is written back in 20000 bytes: 4 round trips,
// 2 ms, and the server's 1 + 2 ms times the factor.
TEST(Writes, CostTheirRoundTripsAndTheServersTimeOnTheirBytes)
{
    ListingPlan plan;
    plan.rows.push_back(handled(1, RowAction::Keep, 10000, 9000, 0, 0, 0, 0.0035));
    plan.rows.push_back(handled(2, RowAction::Write, 30000, 20000, 0, 0, 0, 0.0055));
    const ExpectedTime t = expectedTime(plan, costs(0.0005, 1, 2));
    EXPECT_NEAR(t.writes, 0.002 + 0.003 * kWriteOverReadPerByte, kClose);
    EXPECT_DOUBLE_EQ(t.roundTrips, 17 + 3 + 4 + 4);
}

// Where every picture has the same size the reads cannot tell the time per
// picture from the time per byte: all of it counts per byte. Two pictures of
// 10000 bytes, the server 2 ms on each: 0.2 us a byte; a write of 5000
// bytes, 1 ms times the factor, and 3 round trips at 0 ms.
TEST(Writes, OfPicturesOfOneSizeCountTheServersTimePerByte)
{
    ListingPlan plan;
    plan.rows.push_back(handled(1, RowAction::Keep, 10000, 9000, 0, 0, 0, 0.002));
    plan.rows.push_back(handled(2, RowAction::Write, 10000, 5000, 0, 0, 0, 0.002));
    const ExpectedTime t = expectedTime(plan, costs(0, 1, 2));
    EXPECT_NEAR(t.writes, 0.001 * kWriteOverReadPerByte, kClose);
}

// ---------------------------------------------------------------- the processor

// Ten pictures of 0.1 s of the check's work each, by a server elsewhere: the
// window's work is kWindowWorkFactor times that, 1 s of it. On half a core
// (the desk's others hold the rest: seven busy threads on two cores, a
// busy thread's share a quarter of a core) the processor time decides: the
// work and the ten rows' showing (no pixels), over 0.5. Without a worker the
// window's thread makes the pictures itself, on its road.
TEST(Processor, DecidesWhereTheDeskHasFewCoresToGive)
{
    ListingPlan plan;
    for (int i = 1; i <= 10; ++i)
        plan.rows.push_back(handled(i, RowAction::Keep, 40000, 30000, 0, 0, 0.1, 0.01));
    const double work = 10 * 0.1 * kWindowWorkFactor;
    const double show = 10 * kWindowRowSeconds;
    const double reads = 10 * 0.01; // at 0 ms a round trip, all the server's

    const ExpectedTime half = expectedTime(plan, costs(0, 1, 0.5, 4));
    EXPECT_NEAR(half.processor, (work + show) / 0.5, kClose);
    EXPECT_GE(half.seconds, half.processor);
    // The server here: its time on the reads is the desk's processor time too.
    const ExpectedTime halfHere = expectedTime(plan, costs(0, 1, 0.5, 4, true));
    EXPECT_NEAR(halfHere.processor, (work + show + reads) / 0.5, kClose);
    EXPECT_GE(halfHere.seconds, halfHere.processor);
    // On two free cores the processor time is no longer the longer one.
    EXPECT_LT(expectedTime(plan, costs(0, 1, 2)).processor, half.processor / 3);
    // Without a worker the window's thread makes the pictures itself.
    const ExpectedTime alone = expectedTime(plan, costs(0, 0, 2));
    EXPECT_NEAR(alone.seconds, reads + show + work, kClose);
}

// However many cores the desk gives, the decode and re-encode as the run
// spends them are part of its time: "expected" is never below "work". Each
// case's work is the window's work (1 s of the check's, times the factor)
// over the cores it shares: those measured, or the share of the run's busy
// threads (the workers and the window's) among the others' where that is
// more, no more than the run's threads (the server's too where it is here),
// and all of those where nothing was measured.
struct WorkCase {
    const char* name;
    double cores;
    double slowdown;
    int workers;
    bool serverHere;
    double sharedBy;
};

void PrintTo(const WorkCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExpectedAndWork : public ::testing::TestWithParam<WorkCase> {};

TEST_P(ExpectedAndWork, NeverHasExpectedBelowWork)
{
    ListingPlan plan;
    for (int i = 1; i <= 10; ++i)
        plan.rows.push_back(handled(i, RowAction::Write, 400000, 70000, 1200, 1600, 0.1, 0.004));
    const ExpectedTime t = expectedTime(
        plan, costs(0.0001, GetParam().workers, GetParam().cores, GetParam().slowdown, GetParam().serverHere));
    EXPECT_NEAR(t.work, kWindowWorkFactor / GetParam().sharedBy, kClose);
    EXPECT_GE(t.seconds, t.work);
}

INSTANTIATE_TEST_SUITE_P(Table, ExpectedAndWork,
                         ::testing::Values(WorkCase{"HalfACore", 0.5, 4, 1, false, 0.5},
                                           // 2 busy threads, 1.25 times slower: 1.6 cores.
                                           WorkCase{"TheCheckWaitedMoreThanItWorked", 0.3, 1.25, 1, false, 1.6},
                                           WorkCase{"TwoCoresOneWorker", 2, 1, 1, false, 2},
                                           WorkCase{"EightCoresOneWorker", 8, 1, 1, false, 2},
                                           WorkCase{"EightCoresOneWorkerServerHere", 8, 1, 1, true, 3},
                                           WorkCase{"FourCoresThreeWorkers", 4, 1, 3, false, 4},
                                           WorkCase{"NotMeasuredThreeWorkers", 0, 1, 3, false, 4},
                                           WorkCase{"NoWorker", 8, 1, 0, false, 1}),
                         [](const ::testing::TestParamInfo<WorkCase>& p) { return std::string(p.param.name); });

// The --estimate line a script reads: the six fields it always had, first
// and in their order, then the parts; its expected never below its work,
// even where the desk gives many cores.
TEST(EstimateLine, KeepsItsFieldsAndNeverExpectsLessThanItsWork)
{
    ListingPlan plan;
    for (int i = 1; i <= 10; ++i)
        plan.rows.push_back(handled(i, RowAction::Write, 400000, 70000, 1200, 1600, 0.1, 0.004));
    plan.rows.push_back(handled(11, RowAction::Keep, 30000, 20000, 128, 171, 0.001, 0.0002));
    plan.count = 11;
    ReportHeader header;
    header.roundTripSeconds = 0.0001;
    header.desk.cores = 16;
    std::ostringstream out;
    writeEstimate(out, header, assess(header, &plan));
    double expected = 0, roundTrip = 0, work = 0, roundTrips = 0, road = 0, processor = 0;
    int read = 0, written = 0;
    ASSERT_EQ(
        std::sscanf(out.str().c_str(),
                    "expected %lf round_trip %lf work %lf read %d written %d round_trips %lf road %lf processor %lf",
                    &expected, &roundTrip, &work, &read, &written, &roundTrips, &road, &processor),
        8)
        << out.str();
    EXPECT_EQ(read, 1);
    EXPECT_EQ(written, 10);
    EXPECT_GE(expected, work) << out.str();
    EXPECT_GT(work, 0);
}

// ---------------------------------------------------------------- the rows read ahead

// Ten tiny rows, the fifth of them a large picture whose work takes the
// window's 0.1 s of the check's (times kWindowWorkFactor); one worker, so
// four rows read ahead. Worked out by hand, r the window's own time on a
// row: the fifth row is read and queued at the second row's turn, at r, and
// its worker is done at r + 0.1 F; the window reaches it at 4 r and waits
// (the rows queued behind it cost nothing to make), then shows the last six
// rows: 0.1 F + 7 r, where adding the rows' times up gives 10 r.
TEST(RowsReadAhead, HideNoMoreOfALargePictureThanTheirOwnTime)
{
    ListingPlan plan;
    for (int i = 1; i <= 10; ++i)
        plan.rows.push_back(handled(i, RowAction::Keep, 700, 600, 0, 0, i == 5 ? 0.1 : 0, 0));
    const ExpectedTime t = expectedTime(plan, costs(0, 1, 2));
    EXPECT_NEAR(t.road, 0.1 * kWindowWorkFactor + 7 * kWindowRowSeconds, kClose);
    EXPECT_NEAR(t.seconds, t.road, kClose);
}

// While the window waits for a row that a worker makes, it makes the rows
// queued behind it itself. Four rows, one worker: the first takes the
// worker 0.1 s of the check's work (times kWindowWorkFactor), the other
// three 0.01 s each, which the window makes meanwhile: 0.1 F and the four
// rows' own time, where a window that only waited would also wait for the
// worker to make the three after the first.
TEST(RowsReadAhead, AreMadeByTheWindowWhileItWaits)
{
    ListingPlan plan;
    for (int i = 1; i <= 4; ++i)
        plan.rows.push_back(handled(i, RowAction::Keep, 700, 600, 0, 0, i == 1 ? 0.1 : 0.01, 0));
    EXPECT_NEAR(expectedTime(plan, costs(0, 1, 2)).road, 0.1 * kWindowWorkFactor + 4 * kWindowRowSeconds, kClose);
}

// A round trip after a pause wakes the server: the window's first of every
// row's read and of every write. Two rows, the second written, at 0 ms and
// 0.2 ms of waking: three wakings besides the rows' own time.
TEST(RoundTripWake, CountsOnceForEveryReadAndEveryWrite)
{
    ListingPlan plan;
    plan.rows.push_back(handled(1, RowAction::Keep, 700, 600, 0, 0, 0, 0));
    plan.rows.push_back(handled(2, RowAction::Write, 70000, 20000, 0, 0, 0, 0));
    RunCosts c = costs(0, 1, 2);
    c.desk.wakeSeconds = 0.0002;
    EXPECT_NEAR(expectedTime(plan, c).road, 3 * 0.0002 + 2 * kWindowRowSeconds, kClose);
}

// ---------------------------------------------------------------- a stop

// The time up to a stopping row counts the rows up to it, that row's read
// included, and none after it.
TEST(LimitRow, CountsTheRowsUpToTheStop)
{
    ListingPlan plan;
    for (int i = 1; i <= 5; ++i)
        plan.rows.push_back(handled(i, RowAction::Keep, 700, 600, 0, 0, 0, 0));
    EXPECT_NEAR(expectedTime(plan, costs(0, 1, 2), 2).show, 2 * kWindowRowSeconds, kClose);
    EXPECT_NEAR(expectedTime(plan, costs(0, 1, 2)).show, 5 * kWindowRowSeconds, kClose);
}

// ---------------------------------------------------------------- the desk's load

// What the check's clock saw while it planned, and the desk's load from it,
// worked out by hand: the cores are the idle ones, the check's and the
// server's where it runs here, over the wall-clock time, at most the desk's;
// the slowdown is a busy thread's share among the others' busy threads, the
// server's answering the check not among them.
struct LoadCase {
    const char* name;
    PlanMeasures measures;
    double cores;
    double slowdown;
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

PlanMeasures measures(double wall, double process, double idle, double others, double server, bool serverHere)
{
    PlanMeasures m;
    m.wallSeconds = wall;
    m.processSeconds = process;
    m.idleSeconds = idle;
    m.othersRunning = others;
    m.serverSeconds = server;
    m.serverOnThisDesk = serverHere;
    m.deskCores = 2;
    return m;
}

class DeskLoadFromTheClock : public ::testing::TestWithParam<LoadCase> {};

TEST_P(DeskLoadFromTheClock, GivesTheCoresAndTheSlowdown)
{
    const DeskLoad desk = deskLoad(GetParam().measures);
    EXPECT_NEAR(desk.cores, GetParam().cores, kClose);
    EXPECT_NEAR(desk.slowdown, GetParam().slowdown, kClose);
}

INSTANTIATE_TEST_SUITE_P(Table, DeskLoadFromTheClock,
                         ::testing::Values(
                             // (0.2 + 0.5 + 0.3) / 1 = 1 core; (3.5 - 0.3 + 1) / 2 = 2.1.
                             LoadCase{"BusyServerHere", measures(1, 0.5, 0.2, 3.5, 0.3, true), 1.0, 2.1},
                             // (0.2 + 0.5) / 1 = 0.7; (3.5 + 1) / 2 = 2.25.
                             LoadCase{"BusyServerElsewhere", measures(1, 0.5, 0.2, 3.5, 0.3, false), 0.7, 2.25},
                             // (1.4 + 0.6) / 1 = 2, all the desk's; (0.2 + 1) / 2 below 1: a free core.
                             LoadCase{"IdleDesk", measures(1, 0.6, 1.4, 0.2, 0, false), 2.0, 1.0},
                             // More idle than the desk has (the clock's ticks): no more than its 2.
                             LoadCase{"NoMoreThanTheDesksCores", measures(0.5, 0.5, 0.9, 0, 0, false), 2.0, 1.0},
                             // Nothing measured: every core, no slowdown.
                             LoadCase{"NotMeasured", measures(1, 0.5, -1, -1, 0, false), 2.0, 1.0}),
                         [](const ::testing::TestParamInfo<LoadCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- the server's place

struct ServerCase {
    const char* server;
    bool here;
};

void PrintTo(const ServerCase& c, std::ostream* os)
{
    *os << '"' << c.server << '"';
}

class ServerPlace : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ServerPlace, IsThisDeskForLoopbackNamesOnly)
{
    EXPECT_EQ(serverOnThisDesk(GetParam().server), GetParam().here) << GetParam().server;
}

INSTANTIATE_TEST_SUITE_P(Table, ServerPlace,
                         ::testing::Values(ServerCase{"127.0.0.1", true}, ServerCase{"127.0.0.1/3051", true},
                                           ServerCase{"localhost", true}, ServerCase{"localhost/3051", true},
                                           ServerCase{"[::1]", true}, ServerCase{"", true},
                                           ServerCase{"hr-db.example.org", false}, ServerCase{"10.0.0.5/3050", false},
                                           ServerCase{"127host", false}));

} // namespace
} // namespace dwindle::check
