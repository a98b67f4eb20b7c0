// The write rule: the sizes, every reason to keep a re-encoded picture in
// its order, and the rule's memory of the ids written in a run.

#include "run/RowRules.h"

#include <gtest/gtest.h>

#include <string>

namespace dwindle::test {
namespace {

// ---------------------------------------------------------------- write rule

struct SizeCase {
    std::int32_t stored;
    std::int64_t shrunk;
    bool written;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.stored << " to " << c.shrunk;
}

class WriteRule : public ::testing::TestWithParam<SizeCase> {};

TEST_P(WriteRule, OverTheLimitAndSmaller)
{
    ShrinkFacts facts;
    facts.storedBytes = GetParam().stored;
    facts.shrunkBytes = GetParam().shrunk;
    EXPECT_EQ(decideWrite(facts, IdFacts{}).action == RowAction::Write, GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Table, WriteRule,
                         ::testing::Values(SizeCase{50000, 100, false}, SizeCase{50001, 100, true},
                                           SizeCase{50001, 50000, true}, SizeCase{50001, 50001, false},
                                           SizeCase{92802, 128366, false}, SizeCase{0, 0, false},
                                           SizeCase{-5, 0, false}));

// Every reason to keep a re-encoded picture, and which one is given where
// several hold: worked out by hand from the rule (other pictures under the
// id, a picture the run wrote already, damage, orientation, then the sizes).
struct ReasonCase {
    const char* name;
    ShrinkFacts facts;
    IdFacts id;
    RowAction action;
    KeepReason reason;
};

void PrintTo(const ReasonCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriteReasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(WriteReasons, TheFirstReasonThatHoldsIsGiven)
{
    const RowDecision d = decideWrite(GetParam().facts, GetParam().id);
    EXPECT_EQ(d.action, GetParam().action);
    EXPECT_EQ(d.reason, GetParam().reason);
}

ShrinkFacts facts(std::int64_t stored, std::int64_t shrunk, int orientation = 0, bool madeUp = false,
                  bool profile = false)
{
    return ShrinkFacts{stored, shrunk, orientation, madeUp, profile};
}

constexpr std::int64_t k4GiB = std::int64_t{1} << 32;
constexpr IdFacts kFree{};
constexpr IdFacts kWritten{false, true};
constexpr IdFacts kSeveral{true, false};

INSTANTIATE_TEST_SUITE_P(
    Table, WriteReasons,
    ::testing::Values(
        ReasonCase{"Written", facts(60000, 20000), kFree, RowAction::Write, KeepReason::None},
        ReasonCase{"NotOverTheLimit", facts(50000, 100), kFree, RowAction::Keep, KeepReason::NotOverLimit},
        ReasonCase{"NotSmaller", facts(60000, 60000), kFree, RowAction::Keep, KeepReason::NotSmaller},
        ReasonCase{"OrientedSix", facts(60000, 20000, 6), kFree, RowAction::Keep, KeepReason::Oriented},
        ReasonCase{"OrientedTwo", facts(60000, 20000, 2), kFree, RowAction::Keep, KeepReason::Oriented},
        ReasonCase{"OrientationOneIsUpright", facts(60000, 20000, 1), kFree, RowAction::Write, KeepReason::None},
        ReasonCase{"Damaged", facts(60000, 20000, 0, true), kFree, RowAction::Keep, KeepReason::Damaged},
        ReasonCase{"DamagedBeforeOrientedAndSmall", facts(1000, 900, 6, true), kFree, RowAction::Keep,
                   KeepReason::Damaged},
        ReasonCase{"OrientedBeforeSmall", facts(1000, 900, 8), kFree, RowAction::Keep, KeepReason::Oriented},
        ReasonCase{"AColourProfileIsNoReason", facts(60000, 20000, 0, false, true), kFree, RowAction::Write,
                   KeepReason::None},
        ReasonCase{"WrittenEarlierInTheRun", facts(60000, 20000), kWritten, RowAction::Keep, KeepReason::Shared},
        ReasonCase{"OtherPicturesUnderTheId", facts(60000, 20000), kSeveral, RowAction::Keep,
                   KeepReason::SeveralPictures},
        ReasonCase{"OtherPicturesBeforeEveryOtherReason", facts(1000, 900, 6, true), kSeveral, RowAction::Keep,
                   KeepReason::SeveralPictures},
        // The run keeps the low 32 bits of the stored size.
        ReasonCase{"FourGiBAndMore", facts(k4GiB + 60000, 20000), kFree, RowAction::Write, KeepReason::None},
        ReasonCase{"TwoGiBReadsNegative", facts(k4GiB / 2 + 60000, 20000), kFree, RowAction::Keep,
                   KeepReason::NotOverLimit}),
    [](const ::testing::TestParamInfo<ReasonCase>& p) { return std::string(p.param.name); });

PictureId id(std::int32_t value)
{
    return PictureId::integer(value);
}

// The rule over a run's rows: a picture id written once is kept at every
// later row; ids not written stay free.
TEST(WriteRuleInARun, APictureWrittenAtOneRowIsKeptAtTheLaterRowsOfTheSameId)
{
    dwindle::WriteRule rule;
    const ShrinkFacts writes = facts(60000, 20000);
    const ShrinkFacts small = facts(40000, 20000);
    EXPECT_EQ(rule.decide(id(7), {}, writes).action, RowAction::Write);
    EXPECT_EQ(rule.decide(id(7), {}, writes).reason, KeepReason::Shared);
    EXPECT_EQ(rule.decide(id(8), {}, writes).action, RowAction::Write);
    EXPECT_EQ(rule.decide(id(9), {}, small).reason, KeepReason::NotOverLimit);
    EXPECT_EQ(rule.decide(id(9), {}, writes).action, RowAction::Write) << "a kept picture was not written";
    EXPECT_EQ(rule.decide(id(7), {}, small).reason, KeepReason::Shared);
}

// An id under which IMAGES holds several pictures is kept at every row, and
// being kept it leaves the other ids as they were.
TEST(WriteRuleInARun, AnIdWithSeveralPicturesIsNeverWritten)
{
    dwindle::WriteRule rule;
    const ShrinkFacts writes = facts(60000, 20000);
    const IdFacts several{true, false};
    EXPECT_EQ(rule.decide(id(5), several, writes).reason, KeepReason::SeveralPictures);
    EXPECT_EQ(rule.decide(id(5), several, writes).reason, KeepReason::SeveralPictures);
    EXPECT_EQ(rule.decide(id(6), {}, writes).action, RowAction::Write);
}

// Ids as a site's text column holds them: the rule remembers the exact text,
// so '01' written leaves '1' free; the blanks that pad a CHAR id do not make
// another id (the server compares without them); a text and a number never
// meet.
TEST(WriteRuleInARun, TextIdsAreRememberedAsTheServerComparesThem)
{
    struct Case {
        PictureId written;
        PictureId later;
        bool same;
    };
    const Case cases[] = {
        {PictureId::varchar("01"), PictureId::varchar("1"), false},
        {PictureId::varchar("0002"), PictureId::varchar("2"), false},
        {PictureId::varchar(" 3"), PictureId::varchar("3"), false},
        {PictureId::varchar("1"), PictureId::varchar("1     "), true},
        {PictureId::varchar("01"), PictureId::varchar("01"), true},
        {PictureId::varchar("1"), id(1), false},
    };
    const ShrinkFacts writes = facts(60000, 20000);
    for (const Case& c : cases) {
        dwindle::WriteRule rule;
        ASSERT_EQ(rule.decide(c.written, {}, writes).action, RowAction::Write);
        EXPECT_EQ(rule.decide(c.later, {}, writes).action, c.same ? RowAction::Keep : RowAction::Write)
            << c.written.quoted() << " then " << c.later.quoted();
    }
}

} // namespace
} // namespace dwindle::test
