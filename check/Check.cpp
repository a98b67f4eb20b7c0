#include "Check.h"

#include "DatabaseMode.h"
#include "LastingEffects.h"
#include "ListingPlan.h"
#include "LoginRefusal.h"
#include "Options.h"
#include "Report.h"
#include "Rights.h"
#include "Schema.h"
#include "TimeModel.h"
#include "Triggers.h"
#include "Tsv.h"
#include "WriteTrial.h"
#include "core/Exceptions.h"
#include "core/FailureText.h"
#include "core/Progress.h"
#include "db/DatabaseLocation.h"
#include "db/PictureStore.h"
#include "run/ListingSource.h"
#include "run/Runner.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace dwindle::check {

namespace {

// Round trips timed for the distance to the server; the median is reported.
constexpr int kRoundTripSamples = 9;

std::string failureMessage(std::exception_ptr failure)
{
    return failureText(describeFailure(failure).message);
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The server's version, and the median time of the one-round-trip question
// that asks for it.
std::string askVersion(PictureStore& store, double& roundTripSeconds)
{
    std::string version;
    std::vector<double> times;
    for (int i = 0; i < kRoundTripSamples; ++i) {
        const auto start = std::chrono::steady_clock::now();
        version = store.ServerVersion();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + kRoundTripSamples / 2, times.end());
    roundTripSeconds = times[kRoundTripSamples / 2];
    return version;
}

// The threads that make the rows' pictures beside the one that reads them,
// which makes pictures too while it waits: as many as the window's run has,
// one per core beyond the reader's (one at the least). On 2 cores and 1000
// generated portraits, 1 took 3.17 s, 2 took 3.33 s and 3 took 3.43 s: more
// threads than cores only take turns.
int workers(const Options& options)
{
    if (options.jobs > 0)
        return options.jobs;
    return std::max(1, windowWorkers());
}

} // namespace

int runCheck(const std::vector<std::string>& args, const std::string& defaultSettings, std::ostream& out,
             std::ostream& err, std::FILE* progressTerminal)
{
    Options options;
    try {
        options = parseOptions(args, defaultSettings);
    } catch (const std::invalid_argument& e) {
        err << "dwindle-check: " << e.what() << "\nTry 'dwindle-check --help'.\n";
        return kExitCannotCheck;
    }
    if (options.help) {
        out << usageText(defaultSettings);
        return kExitClean;
    }
    if (options.version) {
        out << "dwindle-check " << DWINDLE_VERSION << '\n';
        return kExitClean;
    }

    // The window would only meet the server's "I/O error" for a database
    // name of ":": here the file and its fault are named, before connecting.
    if (const std::optional<std::string> problem = settingsProblem(options.settingsFile)) {
        err << "dwindle-check: " << *problem << '\n';
        return kExitCannotCheck;
    }
    const DatabaseLocation where = readDatabaseLocation(options.settingsFile);
    const std::string database = where.connectionString();

    // The TSV file is opened before the work, so that a wrong name costs nothing.
    std::ofstream tsvFile;
    if (options.tsvFile && *options.tsvFile != "-") {
        tsvFile.open(*options.tsvFile, std::ios::binary | std::ios::trunc);
        if (!tsvFile) {
            err << "dwindle-check: cannot write " << *options.tsvFile << ": " << std::strerror(errno) << '\n';
            return kExitCannotCheck;
        }
    }
    std::ostream& report = options.tsvFile && *options.tsvFile == "-" ? err : out;

    ReportHeader header;
    header.database = database;
    header.user = upper(kUserName);
    ListingPlan plan;
    try {
        PictureStore store(defaultClientLibrary());
        // One snapshot, as the run's; read-only, so no row is locked and
        // nothing can be written whatever the user's rights.
        store.SetReadOnly(true);
        try {
            store.Connect(where);
        } catch (...) {
            err << "dwindle-check: cannot connect to " << database << "\n"
                << failureMessage(std::current_exception()) << '\n'
                << loginRefusalAdvice(std::current_exception(), upper(kUserName), database);
            return kExitCannotCheck;
        }
        header.serverVersion = askVersion(store, header.roundTripSeconds);

        const Schema schema = readSchema(store);
        header.schemaMissing = missingFromSchema(schema);
        header.mode = readDatabaseMode(store);
        const Roles roles = readRoles(store, header.mode.defaultRoles());
        header.rights = compareRights(
            readRights(store), header.user, [&](const std::string& table) { return hasTable(schema, table); }, roles);
        if (!header.schemaMissing.empty()) {
            writeHeadOnly(report, header, assess(header, nullptr));
            return kExitCannotCheck;
        }
        header.triggers = readUpdateTriggers(store, header.mode, roles, header.user);
        header.updateRefusal = updateRefusal(store);
        header.updateProbed = true;
        // A trigger that leaves what a rollback does not undo: the trial and
        // the rehearsal write only when told to, and then count what the
        // write left, before and after it. Where the server refuses the
        // update before any row, no trigger runs.
        if ((options.tryWrite || options.rehearse) && !header.updateRefusal && leavesTraces(header.triggers)) {
            header.traces =
                traceCheck(header.triggers, options.rehearse ? "--rehearse" : "--try-write", options.leaveTraces);
            if (!header.traces->withheld)
                countTraces(where, header.traces->counts, false);
        }
        const bool writes = !header.traces || !header.traces->withheld;
        header.rehearsed = options.rehearse && writes;
        if (options.tryWrite && writes)
            header.trial = tryFirstWrite(where, workers(options));

        // The run's own road, row by row: without writing, the first write
        // meeting what the server is taken to answer; or rehearsed, every
        // write made and rolled back.
        Progress progress(progressTerminal);
        const PlanProgress shown = [&](int done, int count) { progress.update(done, count); };
        PlanClock clock; // the plan's cost on this desk now, for the expected time
        if (header.rehearsed) {
            plan = rehearse(where, workers(options), shown);
        } else {
            ListingSource rows(store, PicturePieces::Large);
            plan = planListing(rows, workers(options), shown, expectedRefusal(header));
        }
        header.desk = clock.stop(plan, header.roundTripSeconds, serverOnThisDesk(where.server));
        header.desk.wakeSeconds = roundTripWake([&] { store.ServerVersion(); });
        progress.finish();
        if (header.traces && !header.traces->withheld)
            countTraces(where, header.traces->counts, true);
        if (header.traces && header.traces->withheld && !writesAPicture(plan)) {
            // Run writes nothing here: the trial and the rehearsal would
            // have fired no trigger, and the plan is what they would tell.
            header.traces.reset();
            header.rehearsed = options.rehearse;
            if (options.tryWrite)
                header.trial = TrialWrite{};
        }
        store.Rollback();
        if (std::exception_ptr failure = store.Release())
            std::rethrow_exception(failure);
        if (plan.listingFailure) {
            // Where the run's first steps fail (a right to read a table
            // missing), the window stops before its first row.
            header.listingFailure = plan.listingFailure->message;
            writeHeadOnly(report, header, assess(header, nullptr));
            return kExitWouldStop;
        }
    } catch (...) {
        err << "dwindle-check: reading " << database << " failed\n" << failureMessage(std::current_exception()) << '\n';
        return kExitCannotCheck;
    }

    const Assessment assessment = assess(header, &plan);
    if (options.estimate)
        writeEstimate(report, header, assessment);
    else
        writeReport(report, header, assessment);
    if (options.tsvFile) {
        std::ostream& tsv = *options.tsvFile == "-" ? out : tsvFile;
        writeTsv(tsv, plan);
        tsv.flush();
        if (!tsv) {
            err << "dwindle-check: writing " << *options.tsvFile << " failed\n";
            return kExitCannotCheck;
        }
    }
    return assessment.exitStatus == 0 ? kExitClean : kExitWouldStop;
}

} // namespace dwindle::check
