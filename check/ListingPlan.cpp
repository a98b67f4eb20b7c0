#include "ListingPlan.h"

#include "run/RunSink.h"
#include "run/Runner.h"

#include <exception>

namespace dwindle::check {

namespace {

// The plan's sink: each outcome recorded, the first write refused where the
// server is taken to refuse it.
class PlanSink final : public RunSink {
public:
    PlanSink(ListingPlan& plan, const PlanProgress& progress, const std::optional<WriteRefusal>& refusal)
        : plan_(plan), progress_(progress), refusal_(refusal)
    {
    }

    void started(int count) override { plan_.count = count; }

    void write(std::int32_t, TMemoryStream&) override
    {
        if (refusal_ && !refused_) {
            refused_ = true;
            throw EWriteRefused(*refusal_);
        }
    }

    void decided(const RowOutcome& outcome) override
    {
        if (outcome.row == 0) {
            plan_.listingFailure = outcome;
            return;
        }
        PlannedRow& row = plan_.rows.emplace_back();
        static_cast<RowOutcome&>(row) = outcome;
        // An inferred refusal reads as the records tell it, without the
        // failure box's final full stop.
        if (outcome.stage == StopStage::Write && refusal_ && !refusal_->boxText)
            row.message = refusal_->message;
        if (progress_)
            progress_(static_cast<int>(plan_.rows.size()), plan_.count);
    }

    // A stopping picture or write is planned past, as if it had been dealt
    // with; after a failure of the listing itself the check cannot tell the
    // rest.
    bool goesOnAfter(const RowOutcome& stop) override
    {
        if ((stop.stage == StopStage::Listing || stop.stage == StopStage::Read) && stop.row > 0)
            std::rethrow_exception(stop.failure);
        return true;
    }

    void ended() override { plan_.complete = true; }

private:
    ListingPlan& plan_;
    const PlanProgress& progress_;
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
