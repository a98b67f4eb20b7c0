#include "TimeModel.h"

#include "db/BlobPieces.h"
#include "run/RowPictures.h"
#include "run/Runner.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace dwindle::check {

namespace {

// Pieces of pieceBytes for a picture of bytes.
double pieces(std::int64_t bytes, std::size_t pieceBytes)
{
    const auto piece = static_cast<std::int64_t>(pieceBytes);
    return static_cast<double>((bytes + piece - 1) / piece);
}

// The server's time on a row's picture beyond its round trips, as the
// check's own read of it took, less the check's own processor time in it.
double serverReadSeconds(const PlannedRow& row, double roundTripSeconds)
{
    const double roundTrips = kCheckRoundTripsPerReadRow + pieces(row.facts.storedBytes, kLargeBlobPieceBytes);
    return std::max(0.0, row.readSeconds - row.readOwnSeconds - roundTrips * roundTripSeconds);
}

// The server's time on a picture of some bytes, from the check's reads of
// every picture: a time per picture and one per byte, the straight line
// through the reads by their sizes (least squares), neither below zero;
// where the sizes do not tell them apart, all of it per byte.
struct ServerRate {
    double perPicture = 0;
    double perByte = 0;
};

ServerRate serverRate(const ListingPlan& plan, double roundTripSeconds)
{
    double n = 0, bytes = 0, seconds = 0, bytes2 = 0, bytesSeconds = 0;
    for (const PlannedRow& row : plan.rows) {
        if (!row.read)
            continue;
        const auto b = static_cast<double>(row.facts.storedBytes);
        const double s = serverReadSeconds(row, roundTripSeconds);
        n += 1;
        bytes += b;
        seconds += s;
        bytes2 += b * b;
        bytesSeconds += b * s;
    }
    ServerRate rate;
    if (n == 0 || bytes <= 0)
        return rate;
    const double spread = bytes2 / n - (bytes / n) * (bytes / n);
    if (spread > 0) {
        rate.perByte = (bytesSeconds / n - (bytes / n) * (seconds / n)) / spread;
        rate.perPicture = seconds / n - rate.perByte * bytes / n;
    }
    if (spread <= 0 || rate.perByte < 0 || rate.perPicture < 0) {
        rate.perPicture = 0;
        rate.perByte = seconds / bytes;
    }
    return rate;
}

// The pixels of a picture that a picture box shows: its top-left corner, up
// to the box's size.
double shownPixels(const PlannedRow& row)
{
    return static_cast<double>(std::min(row.facts.width, kShownSide)) *
           static_cast<double>(std::min(row.facts.height, kShownSide));
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double wallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The desk's idle processor time so far, all cores together (the idle and
// I/O-wait columns of /proc/stat's first line); negative when unknown.
double idleSeconds()
{
    std::ifstream stat("/proc/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind("cpu ", 0) != 0)
        return -1;
    std::istringstream fields(line.substr(4));
    double user = 0, nice = 0, system = 0, idle = 0, iowait = 0;
    if (!(fields >> user >> nice >> system >> idle >> iowait))
        return -1;
    return (idle + iowait) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The threads of other programs that run or wait for a core now: the
// desk's running threads (/proc/stat's procs_running) less this program's
// own that are running (/proc/self/task/*/stat); -1 when unknown.
int otherThreadsRunning()
{
    std::ifstream stat("/proc/stat");
    std::string word;
    int running = -1;
    while (stat >> word)
        if (word == "procs_running") {
            stat >> running;
            break;
        }
    if (running < 0)
        return -1;
    int own = 0;
    std::error_code error;
    // Threads come and go meanwhile: the walk stops at an error, never
    // throws.
    const std::filesystem::directory_iterator end;
    for (std::filesystem::directory_iterator task("/proc/self/task", error); !error && task != end;
         task.increment(error)) {
        std::ifstream taskStat(task->path() / "stat");
        std::string line;
        std::getline(taskStat, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R')
            ++own;
    }
    return std::max(0, running - own);
}

double deskCores()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

double expectedRoundTrips(const ListingPlan& plan, int limitRow)
{
    double roundTrips = kRoundTripsPerRun;
    for (const PlannedRow& row : plan.rows) {
        if (limitRow > 0 && row.row > limitRow)
            break;
        if (!row.read)
            continue;
        roundTrips += kRoundTripsPerReadRow + pieces(row.facts.storedBytes, kBlobPieceBytes);
        if (row.action == RowAction::Write)
            roundTrips += kRoundTripsPerWrittenRow + pieces(row.facts.shrunkBytes, kBlobPieceBytes);
    }
    return roundTrips;
}

namespace {

// One row as the window's run meets it.
struct RowCost {
    bool handled = false;
    double read = 0;       // on the window's thread, when the row is read ahead
    double work = 0;       // its pictures' decode and re-encode, on whichever thread makes them
    double own = 0;        // on the window's thread at the row's turn: its showing, its write
    double bytesAhead = 0; // its pictures in memory while it waits for its turn
};

// The bytes that a row's pictures take while it waits for its turn, as
// rowPicturesCost tells them for the window (run/RowPictures.h): the stored
// bytes twice, the stored picture decoded, and the re-encoding decoded too
// where it is not too large.
double picturesInMemory(const PlannedRow& row)
{
    const double pixels = static_cast<double>(row.facts.width) * static_cast<double>(row.facts.height);
    const double decoded = pixels * 3;
    return 2.0 * static_cast<double>(row.facts.storedBytes) +
           decoded * (pixels <= static_cast<double>(kShrunkDecodedAheadPixels) ? 2 : 1);
}

// The window's thread through the rows as the runner takes them
// (run/Runner.h, run/RowWorkers.h): before each row's turn it reads rows
// ahead (rowsReadAhead, within RunnerOptions::bytesAhead) and queues their
// pictures for the workers, which make them in the listing's order; at the
// row's turn it takes the row's pictures, made or being made (meanwhile it
// makes the next queued rows' itself) or not yet started (then it makes
// them), and shows and writes the row. A large picture among small ones
// keeps the window waiting: only the few rows read ahead hide its work.
double windowRoad(const std::vector<RowCost>& rows, int workers)
{
    const std::size_t ahead = static_cast<std::size_t>(rowsReadAhead(workers));
    const auto bytesAhead = static_cast<double>(RunnerOptions{}.bytesAhead);
    std::vector<double> workerFree(static_cast<std::size_t>(std::max(0, workers)), 0.0);
    struct Queued {
        std::size_t row;
        double at;
    };
    std::deque<Queued> queue;                  // queued, not started
    std::vector<double> made(rows.size(), -1); // when each row's pictures are made; -1: not started
    std::deque<std::size_t> pending;           // read ahead, not at their turn yet
    double pendingBytes = 0;
    std::size_t next = 0;
    double t = 0;

    // The workers take the queued rows in order as each comes free, up to now.
    auto workersUpTo = [&](double now) {
        while (!queue.empty() && !workerFree.empty()) {
            const auto worker = std::min_element(workerFree.begin(), workerFree.end());
            const double start = std::max(*worker, queue.front().at);
            if (start > now)
                break;
            *worker = start + rows[queue.front().row].work;
            made[queue.front().row] = *worker;
            queue.pop_front();
        }
    };

    for (std::size_t turn = 0; turn < rows.size(); ++turn) {
        while (next < rows.size() && pending.size() < ahead && (pending.empty() || pendingBytes < bytesAhead)) {
            if (rows[next].handled) {
                t += rows[next].read;
                if (!workerFree.empty())
                    queue.push_back({next, t});
            }
            pending.push_back(next);
            pendingBytes += rows[next].bytesAhead;
            ++next;
        }
        const std::size_t row = pending.front();
        pending.pop_front();
        pendingBytes -= rows[row].bytesAhead;
        if (!rows[row].handled)
            continue;
        workersUpTo(t);
        if (made[row] < 0) {
            // Not started: the window's thread takes it off the queue, whose
            // first it is, and makes it.
            if (!queue.empty() && queue.front().row == row)
                queue.pop_front();
            t += rows[row].work;
        }
        while (made[row] > t) {
            workersUpTo(t);
            if (queue.empty()) {
                t = made[row];
                break;
            }
            const std::size_t other = queue.front().row;
            queue.pop_front();
            t += rows[other].work;
            made[other] = t;
        }
        t += rows[row].own;
    }
    return t;
}

} // namespace

ExpectedTime expectedTime(const ListingPlan& plan, const RunCosts& costs, int limitRow)
{
    const double rtt = costs.roundTripSeconds;
    const double slowdown = std::max(1.0, costs.desk.slowdown);
    const double wake = std::max(0.0, costs.desk.wakeSeconds);
    const ServerRate rate = serverRate(plan, rtt);
    ExpectedTime t;
    t.roundTrips = expectedRoundTrips(plan, limitRow);
    double serverSeconds = 0; // the server's time on the bytes, read and written
    std::vector<RowCost> rows;
    for (const PlannedRow& row : plan.rows) {
        if (limitRow > 0 && row.row > limitRow)
            break;
        RowCost& cost = rows.emplace_back();
        if (!row.read)
            continue;
        cost.handled = true;
        // Its read: the window's round trips, the server's time as the
        // check's read took it, and the waking of a round trip after a pause.
        const double serverRead = serverReadSeconds(row, rtt);
        cost.read = (kRoundTripsPerReadRow + pieces(row.facts.storedBytes, kBlobPieceBytes)) * rtt + serverRead + wake;
        serverSeconds += serverRead;
        const double show = kWindowRowSeconds + kWindowShownPixelSeconds * shownPixels(row);
        cost.own = slowdown * show;
        double write = 0;
        if (row.action == RowAction::Write) {
            const double serverWrite =
                kWriteOverReadPerByte * (rate.perPicture + rate.perByte * static_cast<double>(row.facts.shrunkBytes));
            write =
                (kRoundTripsPerWrittenRow + pieces(row.facts.shrunkBytes, kBlobPieceBytes)) * rtt + serverWrite + wake;
            serverSeconds += serverWrite;
            cost.own += write;
        }
        const double work = row.workSeconds * kWindowWorkFactor;
        cost.work = slowdown * work;
        cost.bytesAhead = picturesInMemory(row);
        t.reads += cost.read;
        t.writes += write;
        t.show += show;
        t.workCpu += work;
    }

    // The window's thread: its own round trips, and the rows as it meets
    // them.
    t.road = kRoundTripsPerRun * rtt + windowRoad(rows, costs.workers);
    // The processor time over the cores: those the check found (where it
    // waited more than it worked, its busy threads' share among the others'
    // tells more: the window's and the workers' get as much), no more than
    // the run has threads that can use them (the window's, the workers', the
    // server's where it is here), and no fewer than a fifth of one.
    const double threads = costs.workers + 1.0 + (costs.desk.serverOnThisDesk ? 1.0 : 0.0);
    const double share = (costs.workers + 1.0) / slowdown;
    const double found = costs.desk.cores > 0 ? std::max(costs.desk.cores, share) : threads;
    const double cores = std::clamp(found, 0.2, threads);
    const double processorSeconds = t.workCpu + t.show + (costs.desk.serverOnThisDesk ? serverSeconds : 0);
    t.cores = cores;
    t.processor = processorSeconds / cores;
    t.work = t.workCpu / cores;
    t.seconds = std::max(t.road, t.processor);
    return t;
}

double expectedSeconds(const ListingPlan& plan, const RunCosts& costs, int limitRow)
{
    return expectedTime(plan, costs, limitRow).seconds;
}

double roundTripWake(const std::function<void()>& roundTrip)
{
    // Asked in pairs, each after a pause: the pause's own, then one right
    // after it; the medians' difference.
    constexpr int kPairs = 9;
    std::vector<double> afterPause, afterAnother;
    for (int i = 0; i < kPairs; ++i) {
        std::this_thread::sleep_for(kWakePause);
        for (std::vector<double>* times : {&afterPause, &afterAnother}) {
            const double start = wallNow();
            roundTrip();
            times->push_back(wallNow() - start);
        }
    }
    auto median = [](std::vector<double>& times) {
        std::nth_element(times.begin(), times.begin() + kPairs / 2, times.end());
        return times[kPairs / 2];
    };
    return std::max(0.0, median(afterPause) - median(afterAnother));
}

bool serverOnThisDesk(const std::string& server)
{
    // The host without its port ("host/3050") or brackets ("[::1]").
    std::string host = server.substr(0, server.find('/'));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host.empty() || host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

DeskLoad deskLoad(const PlanMeasures& m)
{
    DeskLoad desk;
    desk.serverOnThisDesk = m.serverOnThisDesk;
    const double cores = std::max(1.0, m.deskCores);
    const double serverShare =
        m.serverOnThisDesk && m.wallSeconds > 0 ? std::min(1.0, m.serverSeconds / m.wallSeconds) : 0.0;
    if (m.othersRunning >= 0)
        desk.slowdown = std::max(1.0, (std::max(0.0, m.othersRunning - serverShare) + 1) / cores);
    if (m.wallSeconds <= 0 || m.idleSeconds < 0) {
        desk.cores = cores;
        return desk;
    }
    const double used = m.idleSeconds + m.processSeconds + (m.serverOnThisDesk ? m.serverSeconds : 0.0);
    desk.cores = std::min(cores, used / m.wallSeconds);
    return desk;
}

PlanClock::PlanClock() : wall_(wallNow()), process_(processSeconds()), idle_(idleSeconds())
{
    sampler_ = std::thread([this] { sample(); });
}

PlanClock::~PlanClock()
{
    endSampling();
}

void PlanClock::endSampling() noexcept
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    if (sampler_.joinable())
        sampler_.join();
}

void PlanClock::sample()
{
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(10), [&] { return ending_; })) {
        lock.unlock();
        const int others = otherThreadsRunning();
        lock.lock();
        if (others >= 0) {
            othersRunning_ += others;
            ++samples_;
        }
    }
}

DeskLoad PlanClock::stop(const ListingPlan& plan, double roundTripSeconds, bool serverHere)
{
    endSampling();
    const double idleEnd = idleSeconds();
    PlanMeasures m;
    m.wallSeconds = wallNow() - wall_;
    m.processSeconds = processSeconds() - process_;
    m.idleSeconds = idle_ < 0 || idleEnd < 0 ? -1 : idleEnd - idle_;
    m.othersRunning = samples_ > 0 ? othersRunning_ / samples_ : -1;
    m.serverOnThisDesk = serverHere;
    m.deskCores = deskCores();
    if (serverHere)
        for (const PlannedRow& row : plan.rows)
            if (row.read)
                m.serverSeconds += serverReadSeconds(row, roundTripSeconds);
    return deskLoad(m);
}

} // namespace dwindle::check
