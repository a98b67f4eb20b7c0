// Benchmark of the Run command: pictures per second end to end and peak memory
// of the whole program driven through its window, against the job's floor on
// the same rows, for databases of N generated portraits.
//
//   dwindle_bench_run [N ...]            (default: 200 5000)
//
// Each measurement runs in a process of its own (this program started again
// with --window or --floor), so that each peak memory is that measurement's
// alone. The window run and the floor each get their own copy of the same
// database, since both write and commit. Prints figures; asserts nothing.
#include "PeakMemory.h"
#include "RunBench.h"

#include "HrDatabase.h"
#include "Portrait.h"
#include "TestDatabase.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace dwindle::bench {

namespace {

// The seed from which seedPair draws every portrait and name, so that a given N yields the same
// rows in both databases and on every run of the benchmark.
constexpr std::uint64_t kSetSeed = 2024;

// Prints the one line runChild parses (seconds, pictures, written, peak KiB, in that order); any
// failure text follows on later lines, which runChild collects whole.
void printChild(const RunFigures& f)
{
    std::printf("%.6f %d %d %ld\n", f.seconds, f.pictures, f.written, f.peakKiB);
    if (!f.failure.empty())
        std::printf("failure: %s\n", f.failure.c_str());
}

// Starts this program again through the shell and reads its standard output; a first line that is
// absent or does not parse leaves the figures at zero.
RunFigures runChild(const std::string& self, const std::string& mode, const std::string& connection)
{
    // The single quotes keep a path or connection with spaces as one argument each.
    const std::string command = "'" + self + "' " + mode + " '" + connection + "'";
    RunFigures f;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot start " + command);
    char line[4096];
    // The format matches printChild's, field for field.
    if (std::fgets(line, sizeof line, pipe) != nullptr)
        std::sscanf(line, "%lf %d %d %ld", &f.seconds, &f.pictures, &f.written, &f.peakKiB);
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        f.failure += line;
    const int status = pclose(pipe);
    if (status != 0)
        f.failure += "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
    return f;
}

// Two databases with the same N portraits (all typed JPG), filled in one pass
// over the generated pictures.
void seedPair(test::TestDatabase& a, test::TestDatabase& b, int count, long long& bytesTotal, int& over)
{
    // Autocommit stays off while both databases are filled and is turned on again once all N rows
    // are in.
    a.setAutoCommit(false);
    b.setAutoCommit(false);
    bytesTotal = 0;
    over = 0;
    for (int i = 0; i < count; ++i) {
        const auto picture = seed::makePortrait(seed::portraitSpec(kSetSeed, i));
        const std::string first = seed::firstNameFor(kSetSeed, i), last = seed::lastNameFor(kSetSeed, i);
        a.addPortrait(i + 1, first, last, i + 1, picture);
        b.addPortrait(i + 1, first, last, i + 1, picture);
        bytesTotal += static_cast<long long>(picture.size());
        // Counts the pictures larger than 50000 bytes, printed beside the total.
        over += picture.size() > 50000 ? 1 : 0;
    }
    a.setAutoCommit(true);
    b.setAutoCommit(true);
}

int orchestrate(const std::string& self, const std::vector<int>& sizes)
{
    std::printf("Run benchmark: whole program (window offscreen, Connect + Run clicked, commit at exit)\n"
                "against the job's floor (no window: blob read, decode, encode at 40, decode of the result,\n"
                "new blob + update, one transaction, commit), same rows, separate processes.\n\n");
    struct Line {
        int n;
        RunFigures window, floor;
    };
    std::vector<Line> lines;
    for (int n : sizes) {
        // Held in optionals so that each database can be dropped by reset as soon as both children
        // have ended, before the figures are printed.
        std::optional<test::TestDatabase> a(std::in_place), b(std::in_place);
        long long bytes = 0;
        int over = 0;
        const auto seedStart = std::chrono::steady_clock::now();
        seedPair(*a, *b, n, bytes, over);
        const double seedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seedStart).count();
        std::printf("N=%d: %lld bytes of JPEG (%d over 50000 bytes), seeded twice in %.1f s\n", n, bytes, over,
                    seedSeconds);
        std::fflush(stdout);
        // The window child runs first, then the floor; each gets its own database of the same
        // rows, since both write and commit.
        Line line{n, runChild(self, "--window", a->connectionString()), runChild(self, "--floor", b->connectionString())};
        // The window child's picture count is replaced by N.
        line.window.pictures = n;
        a.reset(); // dropped
        b.reset();
        for (const RunFigures* f : {&line.window, &line.floor})
            if (!f->failure.empty())
                std::printf("  FAILURE: %s", f->failure.c_str());
        // A child that failed before timing leaves seconds at 0, so its rate prints as inf.
        std::printf("  window: %8.2f s  %7.1f pictures/s  peak %7.1f MiB\n", line.window.seconds,
                    n / line.window.seconds, line.window.peakKiB / 1024.0);
        std::printf("  floor:  %8.2f s  %7.1f pictures/s  peak %7.1f MiB  (%d written)\n", line.floor.seconds,
                    n / line.floor.seconds, line.floor.peakKiB / 1024.0, line.floor.written);
        std::printf("  ratio window/floor: %.3f (target <= 1.25)\n\n", line.window.seconds / line.floor.seconds);
        std::fflush(stdout);
        lines.push_back(line);
    }
    // The first and last sizes in command-line order, so the default compares 5000 with 200; for
    // example 105 MiB against 100 MiB prints +5.0 %.
    if (lines.size() >= 2) {
        const Line& small = lines.front();
        const Line& large = lines.back();
        std::printf("peak memory of the window run, N=%d against N=%d: %.1f MiB vs %.1f MiB, %+.1f %% (target within 10 %%)\n",
                    large.n, small.n, large.window.peakKiB / 1024.0, small.window.peakKiB / 1024.0,
                    100.0 * (static_cast<double>(large.window.peakKiB) / small.window.peakKiB - 1.0));
    }
    return 0;
}

} // namespace
} // namespace dwindle::bench

int main(int argc, char** argv)
{
    using namespace dwindle::bench;
    try {
        // A child mode takes exactly two arguments; the floor's peak is read here in its own
        // process after the run.
        if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) {
            RunFigures f = runFloor(argv[2]);
            f.peakKiB = peakResidentKiB();
            printChild(f);
            return 0;
        }
        if (argc == 3 && std::strcmp(argv[1], "--window") == 0) {
            // Qt is handed only the program's name, not --window and the connection.
            int qtArgc = 1;
            printChild(runWindow(argv[2], qtArgc, argv));
            return 0;
        }
        // Every other argument is taken as a size; atoi makes a non-number 0.
        std::vector<int> sizes;
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        if (sizes.empty())
            sizes = {200, 5000};
        // readlink writes no terminating zero: the zeroed buffer and the length less one leave one
        // in place.
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            throw std::runtime_error("cannot find this program's own file");
        return orchestrate(self, sizes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dwindle_bench_run: %s\n", e.what());
        return 1;
    }
}
