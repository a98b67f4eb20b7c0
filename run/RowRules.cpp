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

namespace {

// The rules, one per reason, each with why it keeps the picture.

// The update writes every row of the id: a re-encoding is never written over
// a row that holds other bytes than the ones it was made from.
bool holdsSeveralPictures(const ShrinkFacts&, const IdFacts& id) noexcept
{
    return id.severalPictures;
}

// The picture was written at an earlier row: once is enough, and the later
// row may read the re-encoding, which would be shrunk a second time.
bool wasWrittenEarlier(const ShrinkFacts&, const IdFacts& id) noexcept
{
    return id.writtenEarlier;
}

// Writing a re-encoding of made-up pixels would turn damage into a
// well-formed picture and lose the part of the data that was still there.
bool madeUpPixels(const ShrinkFacts& facts, const IdFacts&) noexcept
{
    return facts.madeUpPixels;
}

// Viewers that honour the tag show the stored picture upright; the
// re-encoding has no tag and would show turned or mirrored everywhere.
bool turnedByItsTag(const ShrinkFacts& facts, const IdFacts&) noexcept
{
    return facts.orientation >= 2 && facts.orientation <= 8;
}

bool notOverTheLimit(const ShrinkFacts& facts, const IdFacts&) noexcept
{
    return storedSizeAsKept(facts.storedBytes) <= kWriteBackAbove;
}

// A picture stored at a low quality would come back larger and worse.
bool notSmaller(const ShrinkFacts& facts, const IdFacts&) noexcept
{
    return facts.shrunkBytes >= storedSizeAsKept(facts.storedBytes);
}

constexpr KeepReasonRow kKeepReasons[] = {
#define DWINDLE_KEEP_REASON_ROW(Name, word, meaning, rule) {KeepReason::Name, word, meaning, rule},
    DWINDLE_KEEP_REASONS(DWINDLE_KEEP_REASON_ROW)
#undef DWINDLE_KEEP_REASON_ROW
};

} // namespace

std::span<const KeepReasonRow> keepReasons() noexcept
{
    return kKeepReasons;
}

const char* keepReasonName(KeepReason reason) noexcept
{
    for (const KeepReasonRow& row : kKeepReasons)
        if (row.reason == reason)
            return row.word;
    return "";
}

RowDecision decideWrite(const ShrinkFacts& facts, const IdFacts& id) noexcept
{
    for (const KeepReasonRow& row : kKeepReasons)
        if (row.holds(facts, id))
            return RowDecision{RowAction::Keep, row.reason};
    return RowDecision{RowAction::Write, KeepReason::None};
}

RowDecision WriteRule::decide(const PictureId& imageId, IdFacts id, const ShrinkFacts& facts, int row)
{
    const auto earlier = written_.find(imageId);
    id.writtenEarlier = earlier != written_.end();
    RowDecision decision = decideWrite(facts, id);
    if (decision.action == RowAction::Write)
        written_.emplace(imageId, row);
    else if (decision.reason == KeepReason::Shared)
        decision.sharesRow = earlier->second;
    return decision;
}

} // namespace dwindle
