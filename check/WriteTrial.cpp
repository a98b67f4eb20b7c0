#include "WriteTrial.h"

#include "TimedReads.h"

#include "core/Exceptions.h"
#include "core/FailureText.h"
#include "core/Stream.h"
#include "db/IBQuery.h"
#include "db/PictureStore.h"
#include "run/ListingSource.h"
#include "run/Runner.h"
#include "run/StoreWriter.h"

#include <ibase.h>

#include <cstdint>
#include <cstring>
#include <exception>

namespace dwindle::check {

namespace {

// The picture that the listing's row showed, as the server holds it now, in
// the transaction that wrote it: read by the IMAGES row's own key, not by its
// picture id, so that a write that reached another row than the one read
// shows.
const std::vector<std::string> kReadBackSql = {
    "select image as IMAGE from images where rdb$db_key = :IMAGES_ROW",
};

std::string failureBoxText()
{
    return failureText(describeFailure(std::current_exception()).message);
}

// Writes as the window writes, through the store's UpdateImage in its
// transaction, reads each write back in the same transaction, and records
// the outcomes as a plan does.
class Rehearsal final : public PlanRecorder, public StoreWriter {
public:
    Rehearsal(PictureStore& store, ListingPlan& plan, const PlanProgress& progress, const TimedReads& reads)
        : PlanRecorder(plan, progress, &reads), StoreWriter(store)
    {
    }

    std::optional<std::string> write(const RowOutcome& row, TMemoryStream& shrunk) override
    {
        held_.reset();
        StoreWriter::write(row, shrunk);
        // The row that the listing read holds the written bytes, unless a
        // trigger changed them or kept the old ones, or the update by its
        // picture id did not reach it.
        const std::string_view written(reinterpret_cast<const char*>(std::as_const(shrunk).Memory()),
                                       static_cast<std::size_t>(shrunk.Size()));
        store_.readRecords("qryReadBack", kReadBackSql,
                           [&](const RecordRow& read) {
                               const std::string held = read.blob("IMAGE");
                               if (held != written && !held_)
                                   held_ = static_cast<std::int64_t>(held.size());
                           },
                           {{"IMAGES_ROW", row.imagesRow}});
        return std::nullopt;
    }

private:
    void recorded(PlannedRow& row) override
    {
        if (row.action == RowAction::Write)
            row.heldBytes = held_;
        held_.reset();
    }

    std::optional<std::int64_t> held_;
};

// A second connection for the writes, whose transaction waits on no lock (a
// row that another user holds is reported, not waited for), the run on it,
// and the rollback whatever happens.
ListingPlan writeAlong(const DatabaseLocation& where, int workers, const PlanProgress& progress, RunPolicy policy)
{
    PictureStore store(defaultClientLibrary(), 0);
    store.Connect(where);
    ListingPlan plan;
    try {
        ListingSource rows(store, PicturePieces::Large, ListingRows::WithKeys);
        TimedReads timed(rows);
        Rehearsal rehearsal(store, plan, progress, timed);
        Runner runner(timed, RunnerOptions{workers < 1 ? 1 : workers});
        rehearsal.finish(runner.run(rehearsal, rehearsal, policy));
    } catch (...) {
        store.Rollback();
        throw;
    }
    store.Rollback();
    return plan;
}

} // namespace

std::optional<std::string> updateRefusal(PictureStore& store)
{
    // The update for the picture id NULL, which no row has whatever the
    // column's type.
    TMemoryStream nothing;
    try {
        store.UpdateImage(PictureId(), nothing);
    } catch (const EIBInterBaseRoleError&) { // SQL code -551: no permission
        return failureBoxText();
    } catch (const EIBInterBaseError& e) {
        // IMAGES a view that Firebird cannot update (a join), or whose IMAGE
        // is an expression: the server refuses the statement before any row.
        if (e.iboErrorCode() == isc_read_only_view || e.iboErrorCode() == isc_read_only_field)
            return failureBoxText();
        throw;
    }
    return std::nullopt;
}

TrialWrite tryFirstWrite(const DatabaseLocation& where, int workers)
{
    // Up to the first write, made or refused.
    const ListingPlan plan = writeAlong(where, workers, {}, RunPolicy{AfterStop::GoOn, true});
    TrialWrite trial;
    if (!plan.rows.empty()) {
        const PlannedRow& last = plan.rows.back();
        if (last.attemptsWrite())
            trial.row = last;
    }
    return trial;
}

ListingPlan rehearse(const DatabaseLocation& where, int workers, const PlanProgress& progress)
{
    return writeAlong(where, workers, progress, kPlanPolicy);
}

} // namespace dwindle::check
