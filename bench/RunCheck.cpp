// The check program (dwindle-check) beside the window's run: the built program
// started as a process of its own on a settings file naming the database,
// timed from its start to its end, its peak memory from the kernel's account
// of the finished process (runProgram, which the restore's benchmark uses
// too). And the --check mode: per N, on one database of
// generated portraits, the check and then the window's run (the check changes
// nothing, so both see the same rows).
#include "RunBench.h"

#include "tools/TestDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dwindle::bench {

namespace {

// Adds user and system CPU time, whole seconds and microseconds apart: 2 s 600000 us user plus 1 s
// 500000 us system gives 3 + 1100000 / 1e6 = 4.1 s.
double cpuOf(const rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reads the whole file byte for byte into one string. It is only called once the child has ended,
// so the file is complete.
std::string contentOf(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Takes the arguments by value because execv needs non-const char pointers, and a.data() gives
// those only on strings it may change. The strings must stay alive until execv, and they do, since
// args outlives the fork.
ProgramFigures runProgram(std::vector<std::string> args)
{
    const tools::TempDir dir;
    const std::string outFile = dir.file("out.txt");
    const std::string errFile = dir.file("err.txt");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // execv requires the argument array to end in a null pointer.
    argv.push_back(nullptr);

    ProgramFigures f;
    // The clock starts before fork, so the time includes creating the process and loading the
    // program.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot start " + args[0]);
    // In the child, _exit(127) ends the process whenever opening a file, redirecting or execv
    // fails. Unlike exit or a throw, _exit runs no destructors here, so the child cannot remove
    // the parent's TempDir.
    if (pid == 0) {
        // Standard output and error into files: no terminal, so no progress.
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0 && err >= 0 && dup2(out, 1) == 1 && dup2(err, 2) == 2)
            execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // Blocks until this child ends. It fills usage with that child's own resource use, and on
    // Linux ru_maxrss is in KiB.
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("lost the " + args[0] + " process");
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.peakKiB = usage.ru_maxrss;
    f.cpuSeconds = cpuOf(usage);
    // A child killed by a signal reports -1. A child that could not start reports 127.
    f.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    f.out = contentOf(outFile);
    f.err = contentOf(errFile);
    return f;
}

// Writes a settings file for the database into a fresh temp dir. It runs the check with --estimate
// and turns its output into figures. Problems collect in failure as text instead of throwing, so
// the caller can still print the times.
CheckFigures runCheckProgram(const DatabaseLocation& where)
{
    const tools::TempDir dir;
    tools::writeSettings(dir.path(), where.server, where.path);
    const ProgramFigures run = runProgram({DWINDLE_CHECK_PROGRAM, "--settings", dir.file("paxtor.ini"), "--estimate"});
    CheckFigures f;
    f.seconds = run.seconds;
    f.peakKiB = run.peakKiB;
    f.cpuSeconds = run.cpuSeconds;
    f.exitCode = run.exitCode;
    f.line = run.out;
    // All six fields must match from the start of standard output. If fewer match, the figures the
    // format did not reach keep their defaults and a failure is noted.
    if (std::sscanf(run.out.c_str(), "expected %lf round_trip %lf work %lf read %d written %d round_trips %lf",
                    &f.expectedSeconds, &f.roundTripSeconds, &f.workSeconds, &f.read, &f.written, &f.roundTrips) != 6)
        f.failure += "no estimate in the output: " + run.out + "\n";
    // 0: every row passes; 1: a row stops the run, which a generated set
    // never holds; 2: it could not check.
    if (f.exitCode != 0)
        f.failure += "dwindle-check ended with status " + std::to_string(f.exitCode) + ": " + run.err;
    return f;
}

namespace {

// Converts KiB to MiB: 51200 KiB gives 50.0 MiB.
double mib(long kib)
{
    return kib / 1024.0;
}
// A zero or negative denominator gives 0 rather than infinity. A run that reported no time then
// prints 0.
double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

} // namespace

// For each N, it seeds two databases with the same portraits. The check and the window run on one,
// the floor on the copy, so the floor starts from the seeded rows and not from rows the window's
// run has already rewritten.
int compareCheck(const std::string& self, const std::vector<int>& sizes)
{
    std::printf("Check benchmark, in one sitting, each measurement a process of its own, per N on one database:\n"
                "  check:   %s, from its start to its end (connect, read, plan, report), then\n"
                "  window:  the whole program, window offscreen, Connect + Run clicked, from the click on Run\n"
                "           to the program's end (commit included)\n"
                "  floor:   the job's floor in one thread (on a copy of the database): where the window's run\n"
                "           stood before it made its pictures ahead on the desk's other cores\n"
                "  peak memory: the check's from wait4 (ru_maxrss), the window's VmHWM\n\n",
                DWINDLE_CHECK_PROGRAM);
    // Flushing puts the heading on screen before the long runs, even when output goes to a pipe or
    // file.
    std::fflush(stdout);

    struct Line {
        int n;
        CheckFigures check;
        RunFigures window;
        RunFigures floor;
    };
    std::vector<Line> lines;
    for (int n : sizes) {
        tools::TestDatabase db;
        tools::TestDatabase copy;
        std::printf("N=%d: %lld bytes of JPEG\n", n, seedPortraits(db, n).bytes);
        seedPortraits(copy, n);
        std::fflush(stdout);

        // A braced initializer evaluates its elements left to right. So the check ends before the
        // window's run starts on the same database, and the floor runs last.
        Line line{n, runCheckProgram(db.location()), runChild("", self, "--window", db.location()),
                  runChild("", self, "--floor", copy.location())};
        for (const std::string* failure : {&line.check.failure, &line.window.failure, &line.floor.failure})
            if (!failure->empty())
                std::printf("  FAILURE: %s", failure->c_str());
        std::printf("  check:  %8.2f s  CPU %7.2f s  peak %6.1f MiB  (expects %.2f s for the run: decode and "
                    "re-encode %.2f s, %d read, %d written, round trip %.3f ms)\n",
                    line.check.seconds, line.check.cpuSeconds, mib(line.check.peakKiB), line.check.expectedSeconds,
                    line.check.workSeconds, line.check.read, line.check.written, 1000.0 * line.check.roundTripSeconds);
        std::printf("  window: %8.2f s  CPU %7.2f s  peak %6.1f MiB\n", line.window.seconds, line.window.cpuSeconds,
                    mib(line.window.peakKiB));
        std::printf("  floor:  %8.2f s  CPU %7.2f s\n", line.floor.seconds, line.floor.cpuSeconds);
        // The target of 0.40 applies only to check/floor, and it is printed, not enforced.
        std::printf("  check/window %.3f  check/floor %.3f (target <= 0.40)  expected/window %.3f\n\n",
                    ratio(line.check.seconds, line.window.seconds), ratio(line.check.seconds, line.floor.seconds),
                    ratio(line.check.expectedSeconds, line.window.seconds));
        std::fflush(stdout);
        lines.push_back(line);
    }

    std::printf("%7s | %9s %9s %7s | %11s %11s | %10s\n", "N", "window s", "check s", "c/w", "check MiB", "window MiB",
                "expected s");
    for (const Line& l : lines)
        std::printf("%7d | %9.2f %9.2f %7.3f | %11.1f %11.1f | %10.2f\n", l.n, l.window.seconds, l.check.seconds,
                    ratio(l.check.seconds, l.window.seconds), mib(l.check.peakKiB), mib(l.window.peakKiB),
                    l.check.expectedSeconds);
    // This compares the first and last sizes in the order given, not the smallest and largest. For
    // example, 60 MiB against 50 MiB gives +20.0 %, and a zero first peak gives -100 %.
    if (lines.size() >= 2) {
        const Line& small = lines.front();
        const Line& large = lines.back();
        auto growth = [](long more, long fewer) {
            return 100.0 * (ratio(static_cast<double>(more), static_cast<double>(fewer)) - 1.0);
        };
        std::printf("peak memory of the check, N=%d against N=%d: %.1f MiB vs %.1f MiB, %+.1f %% (target: flat)\n",
                    large.n, small.n, mib(large.check.peakKiB), mib(small.check.peakKiB),
                    growth(large.check.peakKiB, small.check.peakKiB));
        std::printf("peak memory of the window, N=%d against N=%d: %.1f MiB vs %.1f MiB, %+.1f %% (target: flat)\n",
                    large.n, small.n, mib(large.window.peakKiB), mib(small.window.peakKiB),
                    growth(large.window.peakKiB, small.window.peakKiB));
    }
    // The result is 0 even when a measurement failed. Failures show only in the printed FAILURE
    // lines.
    return 0;
}

} // namespace dwindle::bench
