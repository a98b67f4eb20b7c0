// The window's own cost per row, which the check cannot time since it shows
// nothing (check/TimeModel.h): the whole program's processor time on
// listings of one kind of picture each, against an empty listing's, per
// row, beside the check's timed decode and re-encode of the same rows:
//   tiny:  16 x 16, where the decode and re-encode are next to nothing: what
//          the window spends on a row for itself (its labels, the bar, the
//          repaint, its messages, the client library's read)
//   small: 128 x 171, a thumbnail: not in the solving, set beside what the
//          figures make of it
//   box:   313 x 313, the picture boxes' size: the pixels the boxes show
//   large: 1200 x 1600: the window's decode and re-encode over the check's
// Each kind's databases are measured `repeats` times (each time a fresh
// copy, since the run writes); the medians are taken. Processor time, not
// the wall clock, so that the machine's load changes the figures little.
#include "RunBench.h"

#include "tools/HrDatabase.h"
#include "tools/Portrait.h"
#include "tools/TestDatabase.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace dwindle::bench {

namespace {

struct PictureKind {
    const char* name;
    int width, height;
    int quality;
    double texture;
    int rowsPer1000; // rows for a row count of 1000
};

// The box pictures stay under 50000 bytes (quality 75), so that only the
// large ones are written.
const PictureKind kKinds[] = {
    {"tiny", 16, 16, 75, 0.5, 1000},
    {"small", 128, 171, 85, 0.8, 1000},
    {"box", 313, 313, 75, 0.6, 500},
    {"large", 1200, 1600, 90, 1.0, 60},
};

struct Measured {
    double windowCpu = 0;  // the window process's processor time, median
    double windowWall = 0; // from the click on Run to the end, median
    double serverCpu = 0;  // the local server's meanwhile, median
    double checkWork = 0;  // the check's timed decode and re-encode, median
    double checkReads = 0; // the check's --estimate "reads", median
    long long bytes = 0;
    int rows = 0;
    int written = 0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double loadNow()
{
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

// The named field of the check's --estimate line ("timed_work 0.81").
double field(const std::string& line, const std::string& name)
{
    const auto at = line.find(" " + name + " ");
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + name.size() + 2);
}

Measured measure(const std::string& self, const PictureKind* kind, int rows, int repeats)
{
    std::vector<Bytes> pictures;
    if (kind)
        for (int i = 0; i < std::min(rows, 50); ++i)
            pictures.push_back(tools::makePortrait(kSetSeed + static_cast<std::uint64_t>(i), kind->quality,
                                                   kind->texture, kind->width, kind->height));
    Measured m;
    m.rows = rows;
    std::vector<double> cpu, wall, server, work, reads;
    for (int r = 0; r < repeats; ++r) {
        tools::TestDatabase db;
        db.setAutoCommit(false);
        m.bytes = 0;
        for (int i = 0; i < rows; ++i) {
            const Bytes& picture = pictures[static_cast<std::size_t>(i) % pictures.size()];
            db.addPortrait(i + 1, tools::firstNameFor(kSetSeed, i), tools::lastNameFor(kSetSeed, i), i + 1, picture);
            m.bytes += static_cast<long long>(picture.size());
        }
        db.setAutoCommit(true);
        const CheckFigures check = runCheckProgram(db.location());
        const RunFigures window = runChild("", self, "--window", db.location());
        for (const std::string* failure : {&check.failure, &window.failure})
            if (!failure->empty())
                std::printf("  FAILURE: %s", failure->c_str());
        cpu.push_back(window.cpuSeconds);
        wall.push_back(window.seconds);
        server.push_back(window.serverSeconds);
        work.push_back(field(check.line, "timed_work"));
        reads.push_back(field(check.line, "reads"));
        m.written = check.written;
    }
    m.windowCpu = median(cpu);
    m.windowWall = median(wall);
    m.serverCpu = median(server);
    m.checkWork = median(work);
    m.checkReads = median(reads);
    return m;
}

} // namespace

int measureRowCost(const std::string& self, int rowsPer1000, int repeats)
{
    std::printf("Row cost benchmark: the whole program, window offscreen, Connect + Run clicked, its processor\n"
                "time over its whole life (median of %d, each on a fresh database), less an empty listing's, per\n"
                "row; beside the check's timed decode and re-encode of the same rows (dwindle-check --estimate).\n"
                "load before: %.1f\n\n",
                repeats, loadNow());
    std::fflush(stdout);
    const Measured empty = measure(self, nullptr, 0, repeats);
    std::printf("empty listing: window CPU %.3f s, server CPU %.3f s\n", empty.windowCpu, empty.serverCpu);

    struct Line {
        const PictureKind* kind;
        Measured m;
        double perRow = 0;  // the window's processor time per row beyond the empty listing's
        double workRow = 0; // the check's timed work per row
    };
    std::vector<Line> lines;
    for (const PictureKind& kind : kKinds) {
        const int rows = std::max(10, kind.rowsPer1000 * rowsPer1000 / 1000);
        Line line{&kind, measure(self, &kind, rows, repeats)};
        line.perRow = (line.m.windowCpu - empty.windowCpu) / rows;
        line.workRow = line.m.checkWork / rows;
        std::printf("%-6s %5d rows of %4d x %4d, %7.1f KB each, %d written: window CPU %.3f s (%.4f ms a row), "
                    "wall %.3f s, server CPU %.3f s; the check's work %.4f ms a row, its reads %.4f ms a row\n",
                    kind.name, rows, kind.width, kind.height, line.m.bytes / 1e3 / rows, line.m.written,
                    line.m.windowCpu, 1e3 * line.perRow, line.m.windowWall, line.m.serverCpu, 1e3 * line.workRow,
                    1e3 * line.m.checkReads / rows);
        std::fflush(stdout);
        lines.push_back(line);
    }

    // Per row: window = row + shown pixels * pixel + check's work * factor,
    // solved from the three kinds (tiny: the row; box against large: the
    // factor, both showing a full box; box against tiny: the pixel).
    const Line& tiny = lines[0];
    const Line& box = lines[2];
    const Line& large = lines[3];
    const double factor = (large.perRow - box.perRow) / (large.workRow - box.workRow);
    const double tinyShown = 16.0 * 16.0;
    const double boxShown = 313.0 * 313.0;
    const double pixel =
        ((box.perRow - factor * box.workRow) - (tiny.perRow - factor * tiny.workRow)) / (boxShown - tinyShown);
    const double row = tiny.perRow - factor * tiny.workRow - pixel * tinyShown;
    // The small pictures, between the tiny and the box ones, are not in the
    // solving: what the three figures make of them tells whether they hold.
    const Line& small = lines[1];
    const double smallShown = 128.0 * 171.0;
    std::printf("\nsmall, as the figures below make it: %.4f ms a row, measured %.4f ms\n",
                1e3 * (row + pixel * smallShown + factor * small.workRow), 1e3 * small.perRow);
    std::printf("\nthe window's own processor time per row:       %.4f ms  (kWindowRowSeconds)\n"
                "per pixel the picture boxes show:              %.2f ns  (kWindowShownPixelSeconds)\n"
                "its decode and re-encode over the check's:     %.3f     (kWindowWorkFactor)\n"
                "load after: %.1f\n",
                1e3 * row, 1e9 * pixel, factor, loadNow());
    return 0;
}

} // namespace dwindle::bench
