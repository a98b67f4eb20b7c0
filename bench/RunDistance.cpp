// The Run benchmark at a distance from the server: the whole program through
// its window (as the window measurement of RunBenchMain.cpp), its connection
// passing through the delaying proxy on loopback (DelayProxy.h) at a given
// round-trip time, for databases of N generated portraits.
//
// The proxy counts the round trips of the whole program. Those of a run on a
// database without rows (Connect, Run's three statements, the commit and the
// detach at the end) are the fixed part; the rest, divided by N, are the round
// trips per JPG row.
#include "DelayProxy.h"
#include "RunBench.h"

#include "tools/TestDatabase.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace dwindle::bench {

namespace {

// The local server's port, which the proxy passes on to.
constexpr std::uint16_t kServerPort = 3050;
// The proxy ends by itself after this time even if the benchmark did not end
// it: far beyond a run of thousands of pictures at 100 ms round trip.
constexpr auto kProxyLimit = std::chrono::hours(8);

struct Measured {
    RunFigures figures;
    long roundTrips = 0;
    CheckFigures check;
    long checkRoundTrips = 0;
};

DatabaseLocation throughProxy(const DelayProxy& proxy, const tools::TestDatabase& db)
{
    // The Firebird 3 server, whose port the proxy passes on to.
    return DatabaseLocation{"127.0.0.1/" + std::to_string(proxy.port()), db.path()};
}

Measured measure(DelayProxy& proxy, const std::string& wrap, const std::string& self, const tools::TestDatabase& db)
{
    const DatabaseLocation connection = throughProxy(proxy, db);
    const long before = proxy.roundTrips();
    Measured m;
    m.figures = runChild(wrap, self, "--window", connection);
    m.roundTrips = proxy.roundTrips() - before;
    if (!m.figures.failure.empty())
        std::printf("  FAILURE: %s", m.figures.failure.c_str());
    return m;
}

} // namespace

int runAtDistance(const std::string& self, const std::vector<int>& sizes, const std::string& wrap, double roundTripMs)
{
    using namespace std::chrono;
    DelayProxy proxy(kServerPort, duration_cast<microseconds>(duration<double, std::milli>(roundTripMs)), kProxyLimit);
    std::printf("Run benchmark at a distance: the whole program, window offscreen, Connect + Run clicked, timed from\n"
                "the click on Run to the program's end (commit included); its connection passes through a proxy\n"
                "on 127.0.0.1:%u that adds %g ms to every round trip (half each way) and counts them.\n",
                proxy.port(), roundTripMs);
    if (!wrap.empty())
        std::printf("  window runs under: %s\n", wrap.c_str());
    std::fflush(stdout);

    Measured none;
    {
        const tools::TestDatabase empty;
        none = measure(proxy, wrap, self, empty);
    }
    std::printf(
        "no rows: %.2f s, %ld round trips (Connect, Run's three statements, the commit and detach at the end)\n\n",
        none.figures.seconds, none.roundTrips);
    std::fflush(stdout);

    struct Line {
        int n;
        Measured m;
    };
    std::vector<Line> lines;
    for (int n : sizes) {
        tools::TestDatabase db;
        const SeededPortraits seeded = seedPortraits(db, n);
        std::printf("N=%d: %lld bytes of JPEG (%d over 50000 bytes)\n", n, seeded.bytes, seeded.over);
        std::fflush(stdout);
        // The check first: it changes nothing, so the run then sees the same rows.
        const long checkBefore = proxy.roundTrips();
        CheckFigures checked = runCheckProgram(throughProxy(proxy, db));
        const long checkRoundTrips = proxy.roundTrips() - checkBefore;
        if (!checked.failure.empty())
            std::printf("  FAILURE: %s", checked.failure.c_str());
        std::printf("  check:  %.2f s, %ld round trips; measured round trip %.2f ms; expects the run to take %.2f s\n"
                    "          (decode and re-encode %.2f s, %d rows read, %d written)\n",
                    checked.seconds, checkRoundTrips, 1000.0 * checked.roundTripSeconds, checked.expectedSeconds,
                    checked.workSeconds, checked.read, checked.written);
        std::fflush(stdout);
        Measured m = measure(proxy, wrap, self, db);
        m.check = checked;
        m.checkRoundTrips = checkRoundTrips;
        const double perRow = static_cast<double>(m.roundTrips - none.roundTrips) / n;
        std::printf("  window: %.2f s, %.1f ms per picture, %ld round trips, %.2f per JPG row\n", m.figures.seconds,
                    1000.0 * m.figures.seconds / n, m.roundTrips, perRow);
        std::printf("  expected/measured %.3f; the check's round trips for the run %.0f against the proxy's %ld\n\n",
                    m.figures.seconds > 0 ? checked.expectedSeconds / m.figures.seconds : 0.0, checked.roundTrips,
                    m.roundTrips);
        std::fflush(stdout);
        lines.push_back({n, m});
    }

    std::printf("%6s | %6s | %9s | %14s | %11s | %11s | %10s %7s | %8s\n", "RTT ms", "N", "window s", "ms per picture",
                "round trips", "per JPG row", "expected s", "e/m", "check s");
    for (const Line& l : lines)
        std::printf("%6g | %6d | %9.2f | %14.1f | %11ld | %11.2f | %10.2f %7.3f | %8.2f\n", roundTripMs, l.n,
                    l.m.figures.seconds, 1000.0 * l.m.figures.seconds / l.n, l.m.roundTrips,
                    static_cast<double>(l.m.roundTrips - none.roundTrips) / l.n, l.m.check.expectedSeconds,
                    l.m.figures.seconds > 0 ? l.m.check.expectedSeconds / l.m.figures.seconds : 0.0, l.m.check.seconds);
    return 0;
}

} // namespace dwindle::bench
