#include "RowPlan.h"

#include "ByteKind.h"
#include "ShrinkRun.h"
#include "core/FailureText.h"
#include "core/Stream.h"

#include <utility>

namespace dwindle {

namespace {

// Takes the stored bytes along the road with walk(run, steps), which fills
// the plan from what the road gives; a failure of the picture becomes Stop.
template <class Walk>
RowPlan planAlong(TMemoryStream& stored, Walk walk)
{
    RowPlan plan;
    plan.storedBytes = stored.Size();
    const char* kind = byteKind(std::as_const(stored).Memory(), static_cast<std::size_t>(stored.Size()));
    RowSteps steps;
    steps.readStored = [&](TMemoryStream& stream) {
        stored.SetPosition(0);
        stream.WriteShared(stored.Bytes());
        stored.Clear();
        return std::int32_t{0};
    };
    try {
        ShrinkRun run;
        walk(run, steps, plan);
    } catch (...) {
        plan.action = RowAction::Stop;
        plan.bytesKind = kind;
        plan.message = failureText(describeFailure(std::current_exception()).message);
        return plan;
    }
    if (plan.action != RowAction::Pass)
        plan.shrunkBytes = plan.facts.shrunkBytes;
    return plan;
}

} // namespace

RowPlan planShrink(TMemoryStream& stored)
{
    return planAlong(stored, [](ShrinkRun& run, const RowSteps& steps, RowPlan& plan) {
        std::int32_t imageId = 0;
        plan.facts = run.shrink(steps, imageId);
        plan.action = RowAction::Keep; // until the write rule decides
    });
}

RowPlan planRow(std::string_view type, TMemoryStream& stored)
{
    return planAlong(stored, [type](ShrinkRun& run, const RowSteps& steps, RowPlan& plan) {
        const RowOutcome outcome = run.row(type, steps);
        plan.facts = outcome.facts;
        plan.decided(outcome.decision);
    });
}

} // namespace dwindle
