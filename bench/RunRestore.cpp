// The restore (dwindle-restore) beside the window's run that it takes back:
// per N, one database of generated portraits, its copy made with gbak before
// the run as a site makes it, the window's run, then the restore's plan and
// its --apply on the database and the copy, each a process of its own, timed
// from its start to its end. After the --apply, IMAGES is compared with the
// copy by the server's own hash of each picture.
#include "RunBench.h"

#include "tools/TestDatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace dwindle::bench {

namespace {

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

// Each picture's id, size and the server's hash of its bytes, in id order.
std::vector<std::vector<std::string>> fingerprints(const tools::TestDatabase& db)
{
    auto rows = db.select("select imageid as C0, octet_length(image) as C1, hash(image) as C2 from images");
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

int compareRestore(const std::string& self, const std::vector<int>& sizes)
{
    std::printf("Restore benchmark, per N on one database, each measurement a process of its own:\n"
                "  copy:     gbak's backup of the database, restored with gbak -c (as a site makes it before a run)\n"
                "  window:   the whole program, window offscreen, Connect + Run clicked, from the click on Run\n"
                "            to the program's end (commit included)\n"
                "  plan:     %s --from the copy, from its start to its end (connect, the copy along the\n"
                "            run's road, IMAGES compared), nothing written\n"
                "  apply:    the same with --apply: every restorable picture written, read back, committed\n\n",
                DWINDLE_RESTORE_PROGRAM);
    std::fflush(stdout);

    int failures = 0;
    for (int n : sizes) {
        tools::TestDatabase db;
        std::printf("N=%d: %lld bytes of JPEG\n", n, seedPortraits(db, n).bytes);
        std::fflush(stdout);
        const auto copyStart = std::chrono::steady_clock::now();
        const tools::TestDatabase copy{tools::BackupOf{db}};
        const double copySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - copyStart).count();
        const auto before = fingerprints(copy);

        const RunFigures window = runChild("", self, "--window", db.location());
        const tools::TempDir dir;
        tools::writeSettings(dir.path(), db.location().server, db.location().path);
        const std::vector<std::string> restore = {DWINDLE_RESTORE_PROGRAM, "--settings", dir.file("paxtor.ini"),
                                                  "--from", copy.path()};
        const ProgramFigures plan = runProgram(restore);
        std::vector<std::string> withApply = restore;
        withApply.push_back("--apply");
        const ProgramFigures apply = runProgram(withApply);
        const bool asBefore = fingerprints(db) == before;

        if (!window.failure.empty())
            std::printf("  FAILURE: %s", window.failure.c_str());
        for (const ProgramFigures* f : {&plan, &apply})
            if (f->exitCode != 0)
                std::printf("  FAILURE: dwindle-restore ended with status %d: %s", f->exitCode, f->err.c_str());
        const std::string restored = [&] {
            const auto at = apply.out.find("restored  ");
            return at == std::string::npos ? std::string("nothing restored")
                                           : apply.out.substr(at + 10, apply.out.find(',', at) - at - 10);
        }();
        std::printf("  copy:    %8.2f s  (gbak -b and gbak -c)\n", copySeconds);
        std::printf("  window:  %8.2f s  CPU %7.2f s\n", window.seconds, window.cpuSeconds);
        std::printf("  plan:    %8.2f s  CPU %7.2f s  peak %6.1f MiB\n", plan.seconds, plan.cpuSeconds,
                    plan.peakKiB / 1024.0);
        std::printf("  apply:   %8.2f s  CPU %7.2f s  peak %6.1f MiB  (%s; IMAGES as before the run: %s)\n",
                    apply.seconds, apply.cpuSeconds, apply.peakKiB / 1024.0, restored.c_str(), asBefore ? "yes" : "NO");
        std::printf("  apply/window %.3f  plan/window %.3f\n\n", ratio(apply.seconds, window.seconds),
                    ratio(plan.seconds, window.seconds));
        std::fflush(stdout);
        failures += (window.failure.empty() && plan.exitCode == 0 && apply.exitCode == 0 && asBefore) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace dwindle::bench
