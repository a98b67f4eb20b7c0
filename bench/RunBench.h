#pragma once
// Pieces of the Run benchmark: the window run, the job's floor, and the peak
// memory of the process that ran them.
#include "db/DatabaseLocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dwindle::tools {
class TestDatabase;
}

namespace dwindle::bench {

struct RunFigures {
    double seconds = 0;        // from the click on Run to the end of the program (window) or the commit (floor)
    int pictures = 0;          // JPG rows handled
    int written = 0;           // rows written back (floor only)
    long peakKiB = 0;          // the process's peak resident set (VmHWM)
    double cpuSeconds = 0;     // user + system time of the measured process, whole process life
    double serverSeconds = -1; // user + system time of the database server meanwhile (-1: not known)
    std::string failure;       // a message box the run showed, if any
};

// One run of the check program (dwindle-check) and the expected time of the
// window's run that it printed.
struct CheckFigures {
    double seconds = 0;    // from the program's start to its end
    long peakKiB = 0;      // its peak resident set (ru_maxrss from wait4)
    double cpuSeconds = 0; // its user + system time
    int exitCode = -1;
    double expectedSeconds = 0;  // the run's expected time at the distance it measured
    double roundTripSeconds = 0; // the round trip it measured
    double workSeconds = 0;      // its timed decode and re-encode of the rows Run reads
    int read = 0;                // rows Run reads and leaves
    int written = 0;             // rows Run writes back
    double roundTrips = 0;       // the run's round trips as the check counts them
    std::string line;            // the --estimate line as printed
    std::string failure;
};

// A terminal program of the project (dwindle-check, dwindle-restore) started
// as a process of its own with these arguments (the program's file first),
// its standard output and error into files (no terminal: no progress line),
// timed from its start to its end; its peak resident set (ru_maxrss) and
// processor time from the kernel's account of the finished process.
struct ProgramFigures {
    double seconds = 0;
    long peakKiB = 0;
    double cpuSeconds = 0;
    int exitCode = -1;
    std::string out;
    std::string err;
};
ProgramFigures runProgram(std::vector<std::string> args);

// The seed of the generated portraits: every measurement of an N holds the
// same pictures.
inline constexpr std::uint64_t kSetSeed = 2024;

// The first count portraits of the set, with their names, as employees,
// persons and pictures 1 to count of db, written in one transaction.
struct SeededPortraits {
    long long bytes = 0; // of JPEG, all told
    int over = 0;        // pictures over 50000 bytes
};
SeededPortraits seedPortraits(tools::TestDatabase& db, int count);

// where: the database, on the local server or through a proxy on another
// port ("127.0.0.1/PORT"). workers: the window's run's worker threads; empty:
// the program's own choice.
RunFigures runFloor(const DatabaseLocation& where);
RunFigures runWindow(const DatabaseLocation& where, std::optional<int> workers, int argc, char** argv);

// One measurement in a process of its own: this program (self) started again
// with mode ("--window" or "--floor") on the database, wrap before it.
RunFigures runChild(const std::string& wrap, const std::string& self, const std::string& mode,
                    const DatabaseLocation& where, std::optional<int> workers = std::nullopt);

// The built dwindle-check on a settings file naming connection (as above),
// started with its --estimate line instead of the report.
CheckFigures runCheckProgram(const DatabaseLocation& where);

// Per N, on one database: the check, then the window's run; their times, the
// ratio and the peak memories. Prints figures; returns the exit code.
int compareCheck(const std::string& self, const std::vector<int>& sizes);

// Per N, on one database of generated portraits: its copy made with gbak as a
// site makes it before a run, the window's run, then dwindle-restore on the
// database and the copy, its plan and its --apply; their times beside the
// run's, and whether the pictures are as before the run. Prints figures;
// returns the exit code.
int compareRestore(const std::string& self, const std::vector<int>& sizes);

// The window's run through the delaying proxy at roundTripMs, per N: its time
// and its round trips per JPG row, beside the check's expected time for it
// (the check connecting through the proxy too, before the run). Prints figures; returns the exit code.
int runAtDistance(const std::string& self, const std::vector<int>& sizes, const std::string& wrap, double roundTripMs);

// Per listing of the names given (small, large, mixed, site, distance; none:
// all), on one database each: the check's expected time, then the window's
// run; a table of both, their ratio and the machine's load. Prints figures;
// returns the exit code.
int compareEstimates(const std::string& self, const std::vector<std::string>& listings);

// The window's own processor time per row, per pixel shown and per second of
// the check's work, from listings of tiny, small, box-sized and large
// pictures (rowsPer1000: the scale of their row counts, 1000 by default),
// each measured `repeats` times. Prints figures; returns the exit code.
int measureRowCost(const std::string& self, int rowsPer1000, int repeats);

} // namespace dwindle::bench
