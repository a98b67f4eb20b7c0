#include "RowRules.h"

namespace dwindle {

const char* rowActionName(RowAction action) noexcept
{
    switch (action) {
    case RowAction::Pass:
        return "pass";
    case RowAction::Stop:
        return "stop";
    case RowAction::Write:
        return "write";
    case RowAction::Keep:
        return "keep";
    }
    return "pass";
}

const char* keepReasonName(KeepReason reason) noexcept
{
    switch (reason) {
    case KeepReason::None:
        return "";
    case KeepReason::SeveralPictures:
        return "several pictures";
    case KeepReason::Shared:
        return "shared";
    case KeepReason::Damaged:
        return "damaged";
    case KeepReason::Oriented:
        return "oriented";
    case KeepReason::NotOverLimit:
        return "not over 50000";
    case KeepReason::NotSmaller:
        return "not smaller";
    }
    return "";
}

RowDecision decideWrite(const ShrinkFacts& facts, const IdFacts& id) noexcept
{
    auto keep = [](KeepReason reason) { return RowDecision{RowAction::Keep, reason}; };
    // The update writes every row of the id: a re-encoding is never written
    // over a row that holds other bytes than the ones it was made from.
    if (id.severalPictures)
        return keep(KeepReason::SeveralPictures);
    if (id.writtenEarlier)
        return keep(KeepReason::Shared);
    // Writing a re-encoding of made-up pixels would turn damage into a
    // well-formed picture and lose the part of the data that was still there.
    if (facts.madeUpPixels)
        return keep(KeepReason::Damaged);
    // Viewers that honour the tag show the stored picture upright; the
    // re-encoding has no tag and would show turned or mirrored everywhere.
    if (facts.orientation >= 2 && facts.orientation <= 8)
        return keep(KeepReason::Oriented);
    const std::int32_t stored = storedSizeAsKept(facts.storedBytes);
    if (stored <= kWriteBackAbove)
        return keep(KeepReason::NotOverLimit);
    // A picture stored at a low quality would come back larger and worse.
    if (facts.shrunkBytes >= stored)
        return keep(KeepReason::NotSmaller);
    return RowDecision{RowAction::Write, KeepReason::None};
}

RowDecision WriteRule::decide(const PictureId& imageId, const ShrinkFacts& facts)
{
    const RowDecision decision =
        decideWrite(facts, IdFacts{severalPictures_.contains(imageId), written_.contains(imageId)});
    if (decision.action == RowAction::Write)
        written_.insert(imageId);
    return decision;
}

} // namespace dwindle
