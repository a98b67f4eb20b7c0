// Benchmark of the Run command: the whole program driven through its window,
// against the job's floor on the same rows and against ImageMagick's mogrify
// over the same pictures written as files, for databases of N generated
// portraits, all measured in one sitting.
//
//   dwindle-bench-run [--wrap PREFIX] [--no-mogrify] [--workers 0,1,2] [N ...]   (default: 1000 5000)
//   dwindle-bench-run --rtt MS [--wrap PREFIX] [N ...]          (default: 1000)
//   dwindle-bench-run --check [N ...]                           (default: 200 1000 2000)
//   dwindle-bench-run --restore [N ...]                         (default: 1000)
//   dwindle-bench-run --estimate [LISTING ...]                  (default: small large mixed site distance)
//   dwindle-bench-run --row-cost [N [REPEATS]]                  (default: 1000 3)
//   dwindle-bench-run --window CONNECTION                       one window run, its figures on one line
//
// --check measures dwindle-check beside the window's run on the same database
// (RunCheck.cpp): their times, the ratio and the check's peak memory.
// --rtt MS measures the window's run alone, through the delaying proxy at
// that round-trip time (RunDistance.cpp).
// --restore measures dwindle-restore taking the window's run back, its plan
// and its --apply, beside the run (RunRestore.cpp).
// --estimate sets the check's expected time beside the window's run on
// listings of different kinds (RunEstimate.cpp); --row-cost measures the
// window's own costs that the expected time takes as constants
// (RunRowCost.cpp).
// Each measurement runs in a process of its own (this program started again
// with --window or --floor, or mogrify), so that each peak memory is that
// measurement's alone. The window run and the floor each get their own copy
// of the same database, since both write and commit; mogrify gets the same
// pictures as files in a temporary folder and rewrites them in place.
// --workers adds a window measurement with each number of worker threads
// beside the one with the program's own choice.
// --wrap puts PREFIX before the window and floor processes' command, e.g.
//   --wrap 'valgrind --tool=callgrind --collect-atstart=no
//           --toggle-collect=dwindle::TfrmDwindle::btnRunClick*'
// Prints figures; asserts nothing.
#include "PeakMemory.h"
#include "RunBench.h"

#include "run/Runner.h"
#include "tools/HrDatabase.h"
#include "tools/Portrait.h"
#include "tools/TestDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dwindle::bench {

namespace {

void printChild(const RunFigures& f)
{
    std::printf("%.6f %d %d %ld\n", f.seconds, f.pictures, f.written, f.peakKiB);
    if (!f.failure.empty())
        std::printf("failure: %s\n", f.failure.c_str());
}

// User and system time of the finished children of this process so far.
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of the local Firebird server so far, from its pid
// file and /proc; -1 when it cannot be read. Other clients of the server add
// to it too.
double serverCpuSeconds()
{
    std::ifstream pidFile("/var/run/firebird3.0/firebird.pid");
    long pid = 0;
    if (!(pidFile >> pid) || pid <= 0)
        return -1;
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(statFile, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) // utime, stime
            ticks += std::strtod(field.c_str(), nullptr);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

RunFigures runChild(const std::string& wrap, const std::string& self, const std::string& mode,
                    const DatabaseLocation& where, std::optional<int> workers)
{
    const std::string command = wrap + (wrap.empty() ? "" : " ") + "'" + self + "' " + mode + " '" + where.server +
                                "' '" + where.path + "'" + (workers ? " " + std::to_string(*workers) : "");
    RunFigures f;
    const double cpuBefore = childrenCpuSeconds();
    const double serverBefore = serverCpuSeconds();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot start " + command);
    char line[4096];
    if (std::fgets(line, sizeof line, pipe) != nullptr)
        std::sscanf(line, "%lf %d %d %ld", &f.seconds, &f.pictures, &f.written, &f.peakKiB);
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        f.failure += line;
    const int status = pclose(pipe);
    if (status != 0)
        f.failure += "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
    f.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    const double serverAfter = serverCpuSeconds();
    if (serverBefore >= 0 && serverAfter >= 0)
        f.serverSeconds = serverAfter - serverBefore;
    return f;
}

SeededPortraits seedPortraits(tools::TestDatabase& db, int count)
{
    SeededPortraits seeded;
    db.setAutoCommit(false);
    for (int i = 0; i < count; ++i) {
        const auto picture = tools::makePortrait(tools::portraitSpec(kSetSeed, i));
        db.addPortrait(i + 1, tools::firstNameFor(kSetSeed, i), tools::lastNameFor(kSetSeed, i), i + 1, picture);
        seeded.bytes += static_cast<long long>(picture.size());
        seeded.over += picture.size() > 50000 ? 1 : 0;
    }
    db.setAutoCommit(true);
    return seeded;
}

namespace {

// The pictures of one N: in two databases (all typed JPG) and as files, all
// filled in one pass over the generated pictures.
struct PictureSet {
    std::vector<std::unique_ptr<tools::TestDatabase>> windows; // one per window measurement
    tools::TestDatabase floor;
    tools::TempDir files;
    std::vector<std::string> fileNames;
    long long bytes = 0;
    int over = 0;

    PictureSet(int count, std::size_t windowRuns, bool withFiles)
    {
        for (std::size_t i = 0; i < windowRuns; ++i)
            windows.push_back(std::make_unique<tools::TestDatabase>());
        for (auto& window : windows)
            window->setAutoCommit(false);
        floor.setAutoCommit(false);
        for (int i = 0; i < count; ++i) {
            const auto picture = tools::makePortrait(tools::portraitSpec(kSetSeed, i));
            const std::string first = tools::firstNameFor(kSetSeed, i), last = tools::lastNameFor(kSetSeed, i);
            for (auto& window : windows)
                window->addPortrait(i + 1, first, last, i + 1, picture);
            floor.addPortrait(i + 1, first, last, i + 1, picture);
            if (withFiles) {
                char name[32];
                std::snprintf(name, sizeof name, "p%05d.jpg", i + 1);
                std::ofstream out(files.file(name), std::ios::binary);
                out.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
                if (!out)
                    throw std::runtime_error("cannot write " + files.file(name));
                fileNames.emplace_back(name);
            }
            bytes += static_cast<long long>(picture.size());
            over += picture.size() > 50000 ? 1 : 0;
        }
        for (auto& window : windows)
            window->setAutoCommit(true);
        floor.setAutoCommit(true);
    }
};

// "mogrify -quality 40 <every file>" in the set's folder, from its start to
// its end; the peak memory is the mogrify process's.
RunFigures runMogrify(const PictureSet& set)
{
    std::vector<std::string> args = {"mogrify", "-quality", "40"};
    args.insert(args.end(), set.fileNames.begin(), set.fileNames.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    RunFigures f;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot start mogrify");
    if (pid == 0) {
        if (chdir(set.files.path().c_str()) == 0)
            execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("lost the mogrify process");
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.peakKiB = usage.ru_maxrss;
    f.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    f.pictures = static_cast<int>(set.fileNames.size());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        f.failure = "mogrify ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
    return f;
}

std::string firstLineOf(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        if (std::fgets(line, sizeof line, pipe) != nullptr)
            text = line;
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The window's worker threads for one measurement: a number, or the
// program's own choice (one per core beyond the window's own thread).
struct WindowRun {
    std::string label;
    std::optional<int> workers;
};

// "--workers 0,1,2": one window measurement for each number, after the one
// with the program's own choice.
std::vector<WindowRun> workerRuns(const std::string& list)
{
    std::vector<WindowRun> runs = {{"own choice", std::nullopt}};
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const int n = std::atoi(list.substr(at, comma - at).c_str());
        if (n < 0 || list.substr(at, comma - at).empty())
            throw std::runtime_error("--workers needs numbers such as 0,1,2");
        runs.push_back({std::to_string(n) + (n == 1 ? " worker" : " workers"), n});
        at = comma + 1;
    }
    return runs;
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}
double mib(long kib)
{
    return kib / 1024.0;
}

int orchestrate(const std::string& self, const std::vector<int>& sizes, const std::string& wrap, bool mogrify,
                const std::vector<WindowRun>& windowRuns)
{
    std::printf("Run benchmark, all in one sitting, each measurement a process of its own:\n"
                "  window:  the whole program, window offscreen, Connect + Run clicked, from the click on Run\n"
                "           to the program's end (commit included); its pictures made ahead on worker threads\n"
                "           (the program's own choice: %d on this machine of %u cores)\n"
                "  floor:   no window, one thread: blob read, full decode, encode at 40, full decode of the\n"
                "           result, new blob + update per row, one transaction, commit\n"
                "  mogrify: 'mogrify -quality 40' over the same pictures written as files (decode and encode\n"
                "           only: no database, no display)\n",
                windowWorkers(), std::thread::hardware_concurrency());
    if (mogrify) {
        const std::string version = firstLineOf("mogrify -version 2>/dev/null");
        if (version.empty()) {
            std::printf("  mogrify not found: install ImageMagick (scripts/bench.sh does); mogrify is left out\n");
            mogrify = false;
        } else {
            std::printf("  %s\n", version.c_str());
        }
    }
    if (!wrap.empty())
        std::printf("  window and floor run under: %s\n", wrap.c_str());
    std::printf("\n");
    std::fflush(stdout);

    struct Line {
        int n;
        std::vector<RunFigures> windows;
        RunFigures floor, mogrify;
    };
    std::vector<Line> lines;
    for (int n : sizes) {
        const auto seedStart = std::chrono::steady_clock::now();
        std::optional<PictureSet> set(std::in_place, n, windowRuns.size(), mogrify);
        const double seedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seedStart).count();
        std::printf("N=%d: %lld bytes of JPEG (%d over 50000 bytes), seeded in %.1f s\n", n, set->bytes, set->over,
                    seedSeconds);
        std::fflush(stdout);
        Line line{n, {}, runChild(wrap, self, "--floor", set->floor.location()), {}};
        for (std::size_t i = 0; i < windowRuns.size(); ++i) {
            line.windows.push_back(
                runChild(wrap, self, "--window", set->windows[i]->location(), windowRuns[i].workers));
            line.windows.back().pictures = n;
        }
        if (mogrify)
            line.mogrify = runMogrify(*set);
        set.reset(); // the databases dropped, the files removed
        for (const RunFigures& f : line.windows)
            if (!f.failure.empty())
                std::printf("  FAILURE: %s", f.failure.c_str());
        for (const RunFigures* f : {&line.floor, &line.mogrify})
            if (!f->failure.empty())
                std::printf("  FAILURE: %s", f->failure.c_str());
        // CPU: the measured process's user + system time over its whole life
        // (start-up and Connect included); server: the database server's
        // meanwhile.
        auto print = [n](const std::string& name, const RunFigures& f, const std::string& extra) {
            std::printf("  %-18s %8.2f s  %7.1f pictures/s  CPU %7.2f s", name.c_str(), f.seconds, n / f.seconds,
                        f.cpuSeconds);
            if (f.serverSeconds >= 0)
                std::printf("  server CPU %6.2f s", f.serverSeconds);
            std::printf("  peak %6.1f MiB%s\n", mib(f.peakKiB), extra.c_str());
        };
        for (std::size_t i = 0; i < windowRuns.size(); ++i) {
            char ratios[96];
            std::snprintf(ratios, sizeof ratios, "  window/floor %.3f",
                          ratio(line.windows[i].seconds, line.floor.seconds));
            print("window, " + windowRuns[i].label + ":", line.windows[i],
                  ratios + (mogrify
                                ? "  window/mogrify " +
                                      std::to_string(ratio(line.windows[i].seconds, line.mogrify.seconds)).substr(0, 5)
                                : std::string()));
        }
        print("floor:", line.floor, "  (" + std::to_string(line.floor.written) + " written)");
        if (mogrify)
            print("mogrify:", line.mogrify, "");
        std::printf("  targets: window (the program's choice)/floor <= 0.60, window/mogrify <= 1.10\n\n");
        std::fflush(stdout);
        lines.push_back(line);
    }

    std::printf("%7s | %9s %9s %7s | %9s %7s | %11s\n", "N", "window s", "floor s", "w/f", "mogrify s", "w/m",
                "window MiB");
    for (const Line& l : lines) {
        const RunFigures& w = l.windows.front();
        std::printf("%7d | %9.2f %9.2f %7.3f | ", l.n, w.seconds, l.floor.seconds, ratio(w.seconds, l.floor.seconds));
        if (mogrify)
            std::printf("%9.2f %7.3f | ", l.mogrify.seconds, ratio(w.seconds, l.mogrify.seconds));
        else
            std::printf("%9s %7s | ", "-", "-");
        std::printf("%11.1f\n", mib(w.peakKiB));
    }
    if (lines.size() >= 2) {
        const Line& small = lines.front();
        const Line& large = lines.back();
        std::printf(
            "peak memory of the window run, N=%d against N=%d: %.1f MiB vs %.1f MiB, %+.1f %% (target within 10 %%)\n",
            large.n, small.n, mib(large.windows.front().peakKiB), mib(small.windows.front().peakKiB),
            100.0 * (ratio(static_cast<double>(large.windows.front().peakKiB),
                           static_cast<double>(small.windows.front().peakKiB)) -
                     1.0));
    }
    return 0;
}

} // namespace
} // namespace dwindle::bench

int main(int argc, char** argv)
{
    using namespace dwindle::bench;
    try {
        if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) {
            RunFigures f = runFloor(dwindle::DatabaseLocation{argv[2], argv[3]});
            f.peakKiB = peakResidentKiB();
            printChild(f);
            return 0;
        }
        if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--window") == 0) {
            int qtArgc = 1;
            const std::optional<int> workers = argc == 5 ? std::optional<int>(std::atoi(argv[4])) : std::nullopt;
            printChild(runWindow(dwindle::DatabaseLocation{argv[2], argv[3]}, workers, qtArgc, argv));
            return 0;
        }
        if (argc >= 2 && std::strcmp(argv[1], "--row-cost") == 0) {
            char selfFile[4096] = {};
            if (readlink("/proc/self/exe", selfFile, sizeof selfFile - 1) <= 0)
                throw std::runtime_error("cannot find this program's own file");
            return measureRowCost(selfFile, argc >= 3 ? std::max(10, std::atoi(argv[2])) : 1000,
                                  argc >= 4 ? std::max(1, std::atoi(argv[3])) : 3);
        }
        std::vector<int> sizes;
        std::vector<WindowRun> windowRuns = {{"own choice", std::nullopt}};
        std::string wrap;
        bool mogrify = true;
        bool check = false;
        bool restore = false;
        bool estimate = false;
        std::vector<std::string> listings;
        double roundTripMs = -1;
        for (int i = 1; i < argc; ++i) {
            if (estimate)
                listings.emplace_back(argv[i]);
            else if (std::strcmp(argv[i], "--estimate") == 0 && i == 1)
                estimate = true;
            else if (std::strcmp(argv[i], "--wrap") == 0 && i + 1 < argc)
                wrap = argv[++i];
            else if (std::strcmp(argv[i], "--rtt") == 0 && i + 1 < argc && std::atof(argv[i + 1]) >= 0)
                roundTripMs = std::atof(argv[++i]);
            else if (std::strcmp(argv[i], "--check") == 0)
                check = true;
            else if (std::strcmp(argv[i], "--restore") == 0)
                restore = true;
            else if (std::strcmp(argv[i], "--no-mogrify") == 0)
                mogrify = false;
            else if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
                windowRuns = workerRuns(argv[++i]);
            else if (std::atoi(argv[i]) > 0)
                sizes.push_back(std::atoi(argv[i]));
            else
                throw std::runtime_error(std::string("unknown argument ") + argv[i]);
        }
        if ((check || restore) && (roundTripMs >= 0 || !wrap.empty()))
            throw std::runtime_error("--check and --restore go with neither --rtt nor --wrap");
        if (check && restore)
            throw std::runtime_error("--check and --restore go alone");
        if (sizes.empty() && check)
            sizes = {200, 1000, 2000};
        if (sizes.empty() && restore)
            sizes = {1000};
        if (sizes.empty())
            sizes = roundTripMs >= 0 ? std::vector<int>{1000} : std::vector<int>{1000, 5000};
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            throw std::runtime_error("cannot find this program's own file");
        if (estimate)
            return compareEstimates(self, listings);
        if (check)
            return compareCheck(self, sizes);
        if (restore)
            return compareRestore(self, sizes);
        if (roundTripMs >= 0)
            return runAtDistance(self, sizes, wrap, roundTripMs);
        return orchestrate(self, sizes, wrap, mogrify, windowRuns);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dwindle-bench-run: %s\n", e.what());
        return 1;
    }
}
