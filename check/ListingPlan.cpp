/*
 * Makes a plan by running the ordinary runner over the listing, with a recorder as its observer
 * and a writer that writes nothing. planListing wires the pieces together. TimedReads wraps the
 * source so that each picture's read is timed. PlanRecorder copies each decided outcome into the
 * plan and adds the read times. PlanWrites answers the runner's writes. When the run ends, finish
 * decides whether the plan is complete or whether a late failure of the listing leaves the call.
 */
#include "ListingPlan.h"

#include "HeldRow.h"
#include "TimedReads.h"

#include "run/Runner.h"

#include <algorithm>
#include <exception>

namespace dwindle::check {

bool writesAPicture(const ListingPlan& plan)
{
    // An empty plan gives false.
    return std::any_of(plan.rows.begin(), plan.rows.end(), [](const PlannedRow& row) { return row.attemptsWrite(); });
}

void PlanRecorder::decided(const RowOutcome& outcome)
{
    // Row 0 is the stop before any row (the count or the listing failed), so it is kept apart from
    // the rows.
    if (outcome.row == 0) {
        plan_.listingFailure = outcome;
        return;
    }
    PlannedRow& row = plan_.rows.emplace_back();
    // Fills the RowOutcome part of the new row. The plan's own fields keep their defaults until
    // they are set below.
    static_cast<RowOutcome&>(row) = outcome;
    row.heldByAnother =
        row.action == RowAction::Stop && row.stage == StopStage::Write && heldByAnotherConnection(row.failure);
    // The times stay 0 unless the recorder was given TimedReads and the row's picture was read.
    if (reads_ && row.read) {
        row.readSeconds = reads_->secondsOf(row.row);
        row.readOwnSeconds = reads_->ownSecondsOf(row.row);
    }
    // Runs after every field is set and before progress, so a derived recorder sees the finished
    // row.
    recorded(row);
    if (progress_)
        progress_(static_cast<int>(plan_.rows.size()), plan_.count);
}

void PlanRecorder::finish(const RunEnd& end)
{
    if (end.how == RunEnd::How::Listed)
        plan_.complete = true;
    else if (end.stop && end.stop->row > 0 && end.stop->failure &&
             (end.stop->stage == StopStage::Listing || end.stop->stage == StopStage::Read))
        std::rethrow_exception(end.stop->failure);
}

namespace {

// The plan's writes: none, but the first one answered as the server is taken
// to answer it, where it is taken to refuse it.
class PlanWrites final : public RunWriter {
public:
    explicit PlanWrites(const std::optional<WriteRefusal>& refusal) : refusal_(refusal) {}

    std::optional<std::string> write(const RowOutcome&, TMemoryStream&) override
    {
        // Only the first write meets the refusal. With no refusal, or once it has been given, each
        // write returns nothing.
        if (!refusal_ || refused_)
            return std::nullopt;
        refused_ = true;
        return refusal_->message;
    }

private:
    // This refers to the caller's optional, which must outlive the writer. In planListing it is
    // the parameter, which does.
    const std::optional<WriteRefusal>& refusal_;
    bool refused_ = false;
};

} // namespace

ListingPlan planListing(RowSource& source, int workers, const PlanProgress& progress,
                        const std::optional<WriteRefusal>& refusal)
{
    ListingPlan plan;
    plan.assumedRefusal = refusal;
    TimedReads timed(source);
    PlanRecorder recorder(plan, progress, &timed);
    PlanWrites writes(refusal);
    // A worker count below one is raised to one.
    Runner runner(timed, RunnerOptions{workers < 1 ? 1 : workers});
    recorder.finish(runner.run(recorder, writes, kPlanPolicy));
    return plan;
}

} // namespace dwindle::check
