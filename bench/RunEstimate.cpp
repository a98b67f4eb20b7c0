// The check's expected time against the window's run, on listings of
// different kinds: per listing, one database, the check's --estimate first
// (it changes nothing), then the whole program through its window, timed
// from the click on Run to its end. The listings are those on which a time
// fitted on one kind goes wrong: many small pictures (the window's and the
// server's cost per row), large ones (the decode and re-encode), a mix, a
// site's 100 000 persons, and a mix at a distance through the delaying proxy.
#include "DelayProxy.h"
#include "RunBench.h"

#include "tools/HrDatabase.h"
#include "tools/Portrait.h"
#include "tools/TestDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dwindle::bench {

namespace {

// The local server's port, which the proxy passes on to, and the proxy's own
// end should the benchmark not end it.
constexpr std::uint16_t kServerPort = 3050;
constexpr auto kProxyLimit = std::chrono::hours(8);

// The pictures of a listing, by kind:
//   small: a thumbnail of 96 x 128 to 160 x 213, 3 to 10 KB, never written
//          (not over 50000 bytes): what a site that stored small pictures holds
//   set:   the generated portraits of the other benchmarks (portraitSpec): mostly
//          480 x 640, one in five 1200 x 1600, most over 50000 bytes
//   large: 1200 x 1600 at quality 85 to 95, 300 to 700 KB, all written
enum class Kind { Small, Set, Large };

// A listing: how many persons, the share of each kind (the rest are small),
// and the round trip through the proxy (none: straight to the server).
struct ListingKind {
    const char* name;
    int persons;
    double setShare;
    double largeShare;
    std::optional<double> roundTripMs;
    const char* what;
};

const std::vector<ListingKind>& listingKinds()
{
    static const std::vector<ListingKind> kinds = {
        {"small", 3000, 0.03, 0.0, std::nullopt, "mostly small pictures: 97 % thumbnails, 3 % generated portraits"},
        {"large", 200, 0.0, 1.0, std::nullopt, "large pictures: 1200 x 1600, all written"},
        {"mixed", 1000, 0.5, 0.1, std::nullopt, "mixed: 40 % thumbnails, 50 % generated portraits, 10 % large"},
        {"site", 100000, 0.05, 0.0, std::nullopt, "a site's 100 000 persons: 95 % thumbnails, 5 % generated portraits"},
        {"distance", 300, 0.5, 0.1, 20.0, "mixed, at 20 ms through the delaying proxy"},
    };
    return kinds;
}

// Distinct pictures of each kind, made once and shared by the listings:
// every row takes one of its kind by its number, under an id of its own.
class PicturePool {
public:
    const Bytes& picture(Kind kind, int index)
    {
        std::vector<Bytes>& pool = pools_[kind];
        if (pool.empty())
            fill(kind, pool);
        return pool[static_cast<std::size_t>(index) % pool.size()];
    }

private:
    static void fill(Kind kind, std::vector<Bytes>& pool)
    {
        const int distinct = kind == Kind::Small ? 600 : kind == Kind::Set ? 400 : 120;
        for (int i = 0; i < distinct; ++i) {
            tools::SeedRandom r(kSetSeed * 31 + static_cast<std::uint64_t>(kind) * 1000003 + i);
            switch (kind) {
            case Kind::Small: {
                const int width = r.between(96, 160);
                pool.push_back(
                    tools::makePortrait(r.next(), r.between(80, 92), r.range(0.3, 1.2), width, width * 4 / 3));
                break;
            }
            case Kind::Set:
                pool.push_back(tools::makePortrait(tools::portraitSpec(kSetSeed, i)));
                break;
            case Kind::Large:
                pool.push_back(tools::makePortrait(r.next(), r.between(85, 95), r.range(0.7, 1.5), 1200, 1600));
                break;
            }
        }
    }

    std::map<Kind, std::vector<Bytes>> pools_;
};

struct Seeded {
    long long bytes = 0;
    int small = 0, set = 0, large = 0;
};

// The listing's persons, each with a picture of the kind its draw gives,
// committed in batches of rows.
Seeded seedListing(tools::TestDatabase& db, const ListingKind& listing, PicturePool& pool)
{
    Seeded seeded;
    db.setAutoCommit(false);
    for (int i = 0; i < listing.persons; ++i) {
        tools::SeedRandom r(kSetSeed * 7 + static_cast<std::uint64_t>(i));
        const double draw = r.unit();
        const Kind kind = draw < listing.largeShare                      ? Kind::Large
                          : draw < listing.largeShare + listing.setShare ? Kind::Set
                                                                         : Kind::Small;
        (kind == Kind::Small ? seeded.small : kind == Kind::Set ? seeded.set : seeded.large) += 1;
        const Bytes& picture = pool.picture(kind, static_cast<int>(r.next() % 1000003));
        db.addPortrait(i + 1, tools::firstNameFor(kSetSeed, i), tools::lastNameFor(kSetSeed, i), i + 1, picture);
        seeded.bytes += static_cast<long long>(picture.size());
        if ((i + 1) % 5000 == 0)
            db.commit();
    }
    db.setAutoCommit(true);
    return seeded;
}

// The machine's load: the one-minute average.
double loadNow()
{
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

struct Line {
    const ListingKind* listing;
    Seeded seeded;
    CheckFigures check;
    RunFigures window;
    double loadBefore = 0, loadAfter = 0;
};

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

} // namespace

int compareEstimates(const std::string& self, const std::vector<std::string>& names)
{
    // "small" or "small:500": a listing by its name, with another number of
    // persons for a quicker look.
    std::vector<ListingKind> chosen;
    for (const std::string& name : names) {
        const std::string kindName = name.substr(0, name.find(':'));
        const ListingKind* found = nullptr;
        for (const ListingKind& kind : listingKinds())
            if (kindName == kind.name)
                found = &kind;
        if (!found)
            throw std::runtime_error("no listing named " + kindName + " (small, large, mixed, site, distance)");
        chosen.push_back(*found);
        if (name.find(':') != std::string::npos && std::atoi(name.c_str() + name.find(':') + 1) > 0)
            chosen.back().persons = std::atoi(name.c_str() + name.find(':') + 1);
    }
    if (chosen.empty())
        chosen = listingKinds();

    std::printf("Estimate benchmark: per listing, one database; dwindle-check --estimate on it, then the whole\n"
                "program, window offscreen, Connect + Run clicked, timed from the click on Run to the program's\n"
                "end (commit included). Load: the one-minute average before and after the window's run.\n");
    for (const ListingKind& listing : chosen)
        std::printf("  %-9s %6d persons: %s\n", listing.name, listing.persons, listing.what);
    std::printf("\n");
    std::fflush(stdout);

    PicturePool pool;
    std::vector<Line> lines;
    for (const ListingKind& kind : chosen) {
        const ListingKind* listing = &kind;
        Line line{listing, {}, {}, {}, 0, 0};
        tools::TestDatabase db;
        const auto seedStart = std::chrono::steady_clock::now();
        line.seeded = seedListing(db, *listing, pool);
        std::printf("%s: %d persons, %.1f MB of JPEG (%d thumbnails, %d generated portraits, %d large), seeded in "
                    "%.0f s\n",
                    listing->name, listing->persons, line.seeded.bytes / 1e6, line.seeded.small, line.seeded.set,
                    line.seeded.large,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - seedStart).count());
        std::fflush(stdout);

        std::unique_ptr<DelayProxy> proxy;
        DatabaseLocation where = db.location();
        if (listing->roundTripMs) {
            using namespace std::chrono;
            proxy = std::make_unique<DelayProxy>(
                kServerPort, duration_cast<microseconds>(duration<double, std::milli>(*listing->roundTripMs)),
                kProxyLimit);
            where.server = "127.0.0.1/" + std::to_string(proxy->port());
        }
        const long checkBefore = proxy ? proxy->roundTrips() : 0;
        line.check = runCheckProgram(where);
        if (proxy)
            std::printf("  check's round trips through the proxy: %ld\n", proxy->roundTrips() - checkBefore);
        if (!line.check.failure.empty())
            std::printf("  FAILURE: %s", line.check.failure.c_str());
        std::printf("  check:  %.1f s; %s", line.check.seconds, line.check.line.c_str());
        std::fflush(stdout);
        const long windowBefore = proxy ? proxy->roundTrips() : 0;
        line.loadBefore = loadNow();
        line.window = runChild("", self, "--window", where);
        line.loadAfter = loadNow();
        if (proxy)
            std::printf("  window's round trips through the proxy: %ld (the check expects %.0f)\n",
                        proxy->roundTrips() - windowBefore, line.check.roundTrips);
        if (!line.window.failure.empty())
            std::printf("  FAILURE: %s", line.window.failure.c_str());
        std::printf("  window: %.2f s, CPU %.2f s, server CPU %.2f s; expected/measured %.3f, load %.1f-%.1f\n\n",
                    line.window.seconds, line.window.cpuSeconds, line.window.serverSeconds,
                    ratio(line.check.expectedSeconds, line.window.seconds), line.loadBefore, line.loadAfter);
        std::fflush(stdout);
        lines.push_back(line);
    }

    std::printf("%-9s | %7s | %10s | %10s | %6s | %9s\n", "listing", "rows", "expected s", "measured s", "ratio",
                "load");
    for (const Line& l : lines)
        std::printf("%-9s | %7d | %10.2f | %10.2f | %6.3f | %4.1f-%-4.1f\n", l.listing->name, l.listing->persons,
                    l.check.expectedSeconds, l.window.seconds, ratio(l.check.expectedSeconds, l.window.seconds),
                    l.loadBefore, l.loadAfter);
    return 0;
}

} // namespace dwindle::bench
