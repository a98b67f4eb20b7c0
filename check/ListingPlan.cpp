#include "ListingPlan.h"

#include "HeldRow.h"
#include "db/IBQuery.h"
#include "db/PictureStore.h"
#include "run/RunSink.h"
#include "run/Runner.h"

#include <exception>

namespace dwindle::check {

namespace {

const std::vector<std::string> kNullPictureSql = {
    "select count(*) as NULLS from images where imageid = :IMAGEID and image is null",
};

} // namespace

bool writesAPicture(const ListingPlan& plan)
{
    for (const PlannedRow& row : plan.rows)
        if (row.action == RowAction::Write || (row.action == RowAction::Stop && row.stage == StopStage::Write))
            return true;
    return false;
}

void markNullPictures(PictureStore& store, ListingPlan& plan)
{
    TIBQuery nulls("qryNullPicture", *store.dbPaxtor(), kNullPictureSql);
    for (PlannedRow& row : plan.rows) {
        if (row.action != RowAction::Stop || !row.read || row.facts.storedBytes != 0 || row.imageId.isNull())
            continue;
        nulls.ParamByName("IMAGEID").SetAsExactValue(row.imageId);
        nulls.Open();
        row.pictureNull = !nulls.Eof() && nulls.FieldByName("NULLS").AsInteger() > 0;
        nulls.Close();
    }
}

void PlanRecorder::decided(const RowOutcome& outcome)
{
    if (outcome.row == 0) {
        plan_.listingFailure = outcome;
        return;
    }
    PlannedRow& row = plan_.rows.emplace_back();
    static_cast<RowOutcome&>(row) = outcome;
    row.heldByAnother =
        row.action == RowAction::Stop && row.stage == StopStage::Write && heldByAnotherConnection(row.failure);
    recorded(row);
    if (progress_)
        progress_(static_cast<int>(plan_.rows.size()), plan_.count);
}

bool PlanRecorder::goesOnAfter(const RowOutcome& stop)
{
    if ((stop.stage == StopStage::Listing || stop.stage == StopStage::Read) && stop.row > 0)
        std::rethrow_exception(stop.failure);
    return true;
}

namespace {

// The plan's sink: the first write refused where the server is taken to
// refuse it, the others left out.
class PlanSink final : public PlanRecorder {
public:
    PlanSink(ListingPlan& plan, const PlanProgress& progress, const std::optional<WriteRefusal>& refusal)
        : PlanRecorder(plan, progress), refusal_(refusal)
    {
    }

    void write(const RowOutcome&, TMemoryStream&) override
    {
        if (refusal_ && !refused_) {
            refused_ = true;
            throw EWriteRefused(*refusal_);
        }
    }

private:
    // An inferred refusal reads as the records tell it, without the failure
    // box's final full stop.
    void recorded(PlannedRow& row) override
    {
        if (row.stage == StopStage::Write && refusal_ && !refusal_->boxText)
            row.message = refusal_->message;
    }

    const std::optional<WriteRefusal>& refusal_;
    bool refused_ = false;
};

} // namespace

ListingPlan planListing(RowSource& source, int workers, const PlanProgress& progress,
                        const std::optional<WriteRefusal>& refusal)
{
    ListingPlan plan;
    PlanSink sink(plan, progress, refusal);
    Runner runner(source, RunnerOptions{workers < 1 ? 1 : workers});
    runner.run(sink);
    return plan;
}

} // namespace dwindle::check
