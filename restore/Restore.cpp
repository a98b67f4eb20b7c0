#include "Restore.h"

#include "Apply.h"
#include "ImagesById.h"
#include "Judge.h"
#include "NamedIdSource.h"
#include "Options.h"
#include "Report.h"
#include "RestoreSink.h"
#include "core/FailureText.h"
#include "core/Progress.h"

#include "db/DatabaseLocation.h"
#include "db/PictureStore.h"
#include "run/ListingSource.h"
#include "run/Runner.h"
#include <chrono>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace dwindle::restore {

namespace {

std::string failureMessage(std::exception_ptr failure)
{
    return failureText(describeFailure(failure).message);
}

// As many threads as the window's run makes its pictures on, one at the
// least: the desk's cores beyond the reader's, which makes pictures too.
int workers(const Options& options)
{
    if (options.jobs > 0)
        return options.jobs;
    return std::max(1, windowWorkers());
}

// Ends both transactions whatever happened: nothing of a plan or of a
// failed restore is committed. Releasing a store commits an active
// transaction, so neither store is released before this.
void rollBack(PictureStore& live, PictureStore& copy) noexcept
{
    for (PictureStore* store : {&live, &copy}) {
        try {
            store->Rollback();
        } catch (...) {
            // The connection is gone: the server rolls its transaction back.
        }
    }
}

} // namespace

int runRestore(const std::vector<std::string>& args, const std::string& defaultSettings, std::ostream& out,
               std::ostream& err, std::FILE* progressTerminal)
{
    Options options;
    try {
        options = parseOptions(args, defaultSettings);
    } catch (const std::invalid_argument& e) {
        err << "dwindle-restore: " << e.what() << "\nTry 'dwindle-restore --help'.\n";
        return kExitCannot;
    }
    if (options.help) {
        out << usageText(defaultSettings);
        return kExitClean;
    }
    if (options.version) {
        out << "dwindle-restore " << DWINDLE_VERSION << '\n';
        return kExitClean;
    }

    if (const std::optional<std::string> problem = settingsProblem(options.settingsFile)) {
        err << "dwindle-restore: " << *problem << '\n';
        return kExitCannot;
    }
    const DatabaseLocation where = readDatabaseLocation(options.settingsFile);
    const DatabaseLocation copyWhere = copyLocation(options.from, where);

    // The TSV file is opened before the work, so that a wrong name costs nothing.
    std::ofstream tsvFile;
    if (options.tsvFile && *options.tsvFile != "-") {
        tsvFile.open(*options.tsvFile, std::ios::binary | std::ios::trunc);
        if (!tsvFile) {
            err << "dwindle-restore: cannot write " << *options.tsvFile << ": " << std::strerror(errno) << '\n';
            return kExitCannot;
        }
    }
    std::ostream& report = options.tsvFile && *options.tsvFile == "-" ? err : out;

    ReportHeader header;
    header.database = where.connectionString();
    header.copy = copyWhere.connectionString();
    header.apply = options.apply;
    header.named = !options.ids.empty();
    RestorePlan plan;
    std::string failure;
    const auto start = std::chrono::steady_clock::now();
    auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    try {
        // The live database: one snapshot for the plan and the writes alike,
        // so that what was judged is what is written over; read-only when
        // nothing is to be written, so that no row is locked.
        PictureStore live(defaultClientLibrary());
        live.SetReadOnly(!options.apply);
        try {
            live.Connect(where);
        } catch (...) {
            err << "dwindle-restore: cannot connect to " << header.database << "\n"
                << failureMessage(std::current_exception()) << '\n';
            return kExitCannot;
        }
        // The copy is only read: whatever the user's rights there, a
        // read-only transaction writes nothing.
        PictureStore copy(defaultClientLibrary());
        copy.SetReadOnly(true);
        try {
            copy.Connect(copyWhere);
        } catch (...) {
            err << "dwindle-restore: cannot connect to the copy " << header.copy << "\n"
                << failureMessage(std::current_exception()) << '\n';
            return kExitCannot;
        }

        std::string doing = "reading the copy " + header.copy;
        try {
            ImagesById liveImages(live);
            ImagesById copyImages(copy);
            const std::vector<IdRows> copyIds = copyImages.census();
            doing = "reading " + header.database;
            const std::vector<IdRows> liveIds = liveImages.census();
            Judge judge(liveImages, copyImages, liveIds, copyIds, Scope{options.ids, options.overwrite});

            // The run's own road over the copy's listing, as Run went over the
            // database before it.
            doing = "comparing " + header.database + " with the copy " + header.copy;
            Progress progress(progressTerminal);
            const RunProgress shown = [&](int done, int count) { progress.update(done, count); };
            ListingSource rows(copy, PicturePieces::Large);
            NamedIdSource named(rows, [&](const PictureId& id) { return judge.wanted(id); });
            runOverCopy(options.ids.empty() ? static_cast<RowSource&>(rows) : named, judge, workers(options), shown);
            progress.finish();
            plan = judge.finish();
            header.planSeconds = since();

            if (options.apply &&
                std::any_of(plan.ids.begin(), plan.ids.end(), [](const IdVerdict& v) { return v.writes(); })) {
                doing = "restoring";
                Progress writing(progressTerminal);
                header.applied = applyPlan(plan, live, liveImages, copyImages,
                                           [&](int done, int count) { writing.update(done, count); });
                writing.finish();
                live.Commit();
                header.seconds = since();
            }
        } catch (...) {
            rollBack(live, copy);
            failure = "dwindle-restore: " + doing + " failed" +
                      (options.apply ? std::string(": nothing was restored\n") : std::string("\n")) +
                      failureMessage(std::current_exception());
            header.applied.reset();
        }
        rollBack(live, copy);
        (void)copy.Release();
        if (std::exception_ptr commit = live.Release())
            std::rethrow_exception(commit);
    } catch (...) {
        err << "dwindle-restore: " << header.database << " failed\n"
            << failureMessage(std::current_exception()) << '\n';
        return kExitCannot;
    }

    if (!failure.empty() && plan.ids.empty()) {
        err << failure << '\n';
        return kExitCannot;
    }
    writeReport(report, header, plan);
    if (!failure.empty()) {
        err << failure << '\n';
        return kExitCannot;
    }
    if (options.tsvFile) {
        std::ostream& tsv = *options.tsvFile == "-" ? out : tsvFile;
        writeTsv(tsv, plan);
        tsv.flush();
        if (!tsv) {
            err << "dwindle-restore: writing " << *options.tsvFile << " failed\n";
            return kExitCannot;
        }
    }
    return exitStatus(plan) == 0 ? kExitClean : kExitLeftAlone;
}

} // namespace dwindle::restore
