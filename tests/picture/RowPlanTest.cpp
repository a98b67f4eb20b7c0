// The decision for one listing row, on real pictures against the reference
// codec, and the naming of stored bytes by their first bytes.

#include "picture/RowPlan.h"
#include "core/Stream.h"
#include "picture/ByteKind.h"
#include "picture/RowDecision.h"
#include "tests/support/reference/ReferenceCodec.h"
#include "tools/HrDatabase.h"
#include "tools/JpegFixtures.h"
#include "tools/Portrait.h"

#include <gtest/gtest.h>

#include <string>

namespace dwindle::test {
namespace {

// The stream holding exactly these bytes.
void fill(TMemoryStream& stream, const Bytes& bytes)
{
    // Clearing first lets a reused stream hold only the new bytes. With no bytes nothing is
    // written and the stream stays empty, which the "Empty" stop case below depends on.
    stream.Clear();
    if (!bytes.empty())
        stream.Write(bytes.data(), bytes.size());
}

// ---------------------------------------------------------------- write rule

struct SizeCase {
    // The stored size is a signed 32-bit number, so the table can also feed negative sizes.
    std::int32_t stored;
    std::int64_t shrunk;
    // Whether decideWrite is expected to answer RowAction::Write.
    bool written;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.stored << " to " << c.shrunk;
}

class WriteRule : public ::testing::TestWithParam<SizeCase> {};

// Only the two sizes are set; the other facts keep their defaults. IdFacts{} is an id with no
// other pictures and nothing written yet, so the sizes alone decide.
TEST_P(WriteRule, OverTheLimitAndSmaller)
{
    ShrinkFacts facts;
    facts.storedBytes = GetParam().stored;
    facts.shrunkBytes = GetParam().shrunk;
    // Only the action is compared here; which keep reason is given is checked by WriteReasons.
    EXPECT_EQ(decideWrite(facts, IdFacts{}).action == RowAction::Write, GetParam().written);
}

// Both bounds are strict. 50000 is not over the limit, but 50001 is. A shrink to 50000 counts as
// smaller, while 50001 to 50001 does not, and 92802 to 128366 grew. Zero and negative stored sizes
// are kept.
INSTANTIATE_TEST_SUITE_P(Table, WriteRule,
                         ::testing::Values(SizeCase{50000, 100, false}, SizeCase{50001, 100, true},
                                           SizeCase{50001, 50000, true}, SizeCase{50001, 50001, false},
                                           SizeCase{92802, 128366, false}, SizeCase{0, 0, false},
                                           SizeCase{-5, 0, false}));

// Every reason to keep a re-encoded picture, and which one is given where
// several hold: worked out by hand from the rule (other pictures under the
// id, a picture the run wrote already, damage, orientation, then the sizes).
struct ReasonCase {
    // Test name, also used as the parameter name and by PrintTo.
    const char* name;
    ShrinkFacts facts;
    IdFacts id;
    RowAction action;
    // Expected only together with the action: KeepReason::None goes with Write.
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

// Builds ShrinkFacts in its member order: stored, shrunk, orientation, made-up pixels, colour
// profile. The defaults (orientation 0, undamaged, no profile) give Write when the sizes allow it,
// as the "Written" row shows.
ShrinkFacts facts(std::int64_t stored, std::int64_t shrunk, int orientation = 0, bool madeUp = false,
                  bool profile = false)
{
    return ShrinkFacts{stored, shrunk, orientation, madeUp, profile};
}

// 2^32 is 4294967296, so with the low 32 bits kept, k4GiB + 60000 reads as 60000 and is written.
// k4GiB / 2 + 60000 is 2147543648, which reads as -2147423648 and is kept as not over the limit.
constexpr std::int64_t k4GiB = std::int64_t{1} << 32;
constexpr IdFacts kFree{};
// IdFacts by position: the first flag means other pictures under the id, the second a picture this
// run already wrote, matching the Shared and SeveralPictures rows.
constexpr IdFacts kWritten{false, true};
constexpr IdFacts kSeveral{true, false};

// The rows built on facts(1000, 900, ...) are not over the limit, so they would end in
// NotOverLimit. Getting Damaged, Oriented or SeveralPictures there shows the earlier reason wins.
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

// The rule over a run's rows: a picture id written once is kept at every
// later row; ids not written stay free.
TEST(WriteRuleInARun, APictureWrittenAtOneRowIsKeptAtTheLaterRowsOfTheSameId)
{
    // Each decide call updates the rule's memory, so repeated calls are separate rows. The first
    // row for 7 writes and records 7, and the second is Shared. Id 9 kept for size is not
    // recorded, so it can still be written later. Shared even beats a too-small size.
    dwindle::WriteRule rule;
    const ShrinkFacts writes = facts(60000, 20000);
    const ShrinkFacts small = facts(40000, 20000);
    EXPECT_EQ(rule.decide(7, writes).action, RowAction::Write);
    EXPECT_EQ(rule.decide(7, writes).reason, KeepReason::Shared);
    EXPECT_EQ(rule.decide(8, writes).action, RowAction::Write);
    EXPECT_EQ(rule.decide(9, small).reason, KeepReason::NotOverLimit);
    EXPECT_EQ(rule.decide(9, writes).action, RowAction::Write) << "a kept picture was not written";
    EXPECT_EQ(rule.decide(7, small).reason, KeepReason::Shared);
}

// An id under which IMAGES holds several pictures is kept at every row, and
// being kept it leaves the other ids as they were.
TEST(WriteRuleInARun, AnIdWithSeveralPicturesIsNeverWritten)
{
    // The constructor takes the ids that have several pictures. Id 5 keeps its reason on every
    // call, and keeping it records nothing, so id 6 is still written.
    dwindle::WriteRule rule({5});
    const ShrinkFacts writes = facts(60000, 20000);
    EXPECT_EQ(rule.decide(5, writes).reason, KeepReason::SeveralPictures);
    EXPECT_EQ(rule.decide(5, writes).reason, KeepReason::SeveralPictures);
    EXPECT_EQ(rule.decide(6, writes).action, RowAction::Write);
}

// ---------------------------------------------------------------- plans

TEST(RowPlanOnPictures, WriteAndKeepFollowTheReferenceSizes)
{
    struct Picture {
        const char* name;
        Bytes bytes;
    };
    const Picture pictures[] = {
        {"large at 95", tools::makePortrait(1, 95, 1.5, 480, 640)},
        {"small", tools::makePortrait(2, 88, 0.2, 400, 300)},
        {"large at 20", tools::makePortrait(3, 20, 3.0, 1100, 1100)},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        // The reference codec's re-encoding at quality 40 gives the size the plan must report.
        const Bytes shrunk = referenceShrink(p.bytes, 40, false);
        TMemoryStream stream;
        fill(stream, p.bytes);
        const RowPlan plan = planRow("JPG", stream);
        EXPECT_EQ(plan.storedBytes, static_cast<std::int64_t>(p.bytes.size()));
        ASSERT_TRUE(plan.shrunkBytes.has_value());
        EXPECT_EQ(*plan.shrunkBytes, static_cast<std::int64_t>(shrunk.size()));
        // The expected action is worked out again from the write rule: more than 50000 stored
        // bytes and a strictly smaller re-encoding.
        const bool written = p.bytes.size() > 50000 && shrunk.size() < p.bytes.size();
        EXPECT_EQ(plan.action, written ? RowAction::Write : RowAction::Keep);
        // Pictures that decode carry no failure text.
        EXPECT_EQ(plan.message, "");
    }
}

// A phone portrait turned by its Exif tag, and an upload cut short: both
// are re-encoded (the sizes are the reference codec's) and kept.
TEST(RowPlanOnPictures, OrientedAndDamagedPicturesAreKeptWithTheirReason)
{
    const Bytes ordinary = tools::makePortrait(4, 95, 1.5, 480, 640);
    // Being over the limit makes sure that what keeps these rows is the orientation or the damage,
    // not the size.
    ASSERT_GT(ordinary.size(), 60000u);
    const Bytes oriented = tools::withSegmentAfterHeader(ordinary, tools::exifOrientationSegment(6, false));
    // Integer arithmetic keeps the first size * 7 / 10 bytes, so the picture ends mid-scan.
    const Bytes cut(ordinary.begin(), ordinary.begin() + static_cast<std::ptrdiff_t>(ordinary.size() * 7 / 10));
    struct Row {
        const char* name;
        // A reference into the locals above, which outlive the loop.
        const Bytes& bytes;
        KeepReason reason;
        bool madeUp;
    };
    for (const Row& r :
         {Row{"oriented", oriented, KeepReason::Oriented, false}, Row{"cut to 70 %", cut, KeepReason::Damaged, true}}) {
        SCOPED_TRACE(r.name);
        TMemoryStream stream;
        fill(stream, r.bytes);
        const RowPlan plan = planRow("JPG", stream);
        EXPECT_EQ(plan.action, RowAction::Keep);
        EXPECT_EQ(plan.reason, r.reason);
        // Only the cut picture has pixels the decoder had to make up; the oriented one decodes
        // whole.
        EXPECT_EQ(plan.facts.madeUpPixels, r.madeUp);
        EXPECT_EQ(plan.storedBytes, static_cast<std::int64_t>(r.bytes.size()));
        // The shrunk size is still computed for kept rows, and the optional is compared by its
        // value.
        EXPECT_EQ(plan.shrunkBytes, static_cast<std::int64_t>(referenceShrink(r.bytes, 40, false).size()));
    }
}

struct StopCase {
    const char* name;
    Bytes bytes;
    const char* message;
    const char* kind;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class Stops : public ::testing::TestWithParam<StopCase> {};

// A stop carries the failure text and the kind named from the first bytes, and has no shrunk size
// because nothing was re-encoded.
TEST_P(Stops, CarryTheBoxTextAndTheBytesKind)
{
    TMemoryStream stream;
    fill(stream, GetParam().bytes);
    const RowPlan plan = planRow("JPG", stream);
    EXPECT_EQ(plan.action, RowAction::Stop);
    EXPECT_EQ(plan.message, GetParam().message);
    EXPECT_STREQ(plan.bytesKind, GetParam().kind);
    EXPECT_FALSE(plan.shrunkBytes.has_value());
}

Bytes withoutStart(Bytes bytes, std::size_t lost)
{
    // Expects lost to be at most the size. Dropping the first 100 bytes of a JPEG removes its
    // start marker, so libjpeg reports code 53 and the kind is "unknown".
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(lost));
    return bytes;
}

// Messages as the window's failure box shows them; libjpeg's codes: 53 not a
// JPEG file, 42 empty input.
INSTANTIATE_TEST_SUITE_P(Table, Stops,
                         ::testing::Values(StopCase{"Bitmap", tools::bitmapFile(60, 80, 3), "JPEG error #53.", "BMP"},
                                           StopCase{"LostFirstBytes", withoutStart(tools::makeJpeg({}), 100),
                                                    "JPEG error #53.", "unknown"},
                                           StopCase{"Empty", {}, "JPEG error #42.", "empty"}),
                         [](const ::testing::TestParamInfo<StopCase>& p) { return std::string(p.param.name); });

struct TypeCase {
    const char* type;
    RowAction action;
};

// The quotes make leading and trailing spaces visible in the failure output.
void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << '"' << c.type << '"';
}

class Types : public ::testing::TestWithParam<TypeCase> {};

// Only exactly "JPG" is handled: the others pass whatever their bytes.
TEST_P(Types, OnlyExactlyJpgIsHandled)
{
    // Every row gets the same small valid JPEG, which "JPG" keeps for its size, so only the type
    // string separates Keep from Pass.
    TMemoryStream stream;
    fill(stream, tools::makeJpeg({}));
    EXPECT_EQ(planRow(GetParam().type, stream).action, GetParam().action);
}

// The match is exact, so a space on either side, lower case, "JPEG" and the empty string all pass.
INSTANTIATE_TEST_SUITE_P(Table, Types,
                         ::testing::Values(TypeCase{"JPG", RowAction::Keep}, TypeCase{"JPG ", RowAction::Pass},
                                           TypeCase{" JPG", RowAction::Pass}, TypeCase{"jpg", RowAction::Pass},
                                           TypeCase{"JPEG", RowAction::Pass}, TypeCase{"", RowAction::Pass}));

// ---------------------------------------------------------------- byte kinds

struct KindCase {
    const char* name;
    // Held as std::string so that embedded zero bytes stay in and are counted by size().
    std::string bytes;
    const char* kind;
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, AreToldByTheirFirstBytes)
{
    const std::string& b = GetParam().bytes;
    // byteKind gets a pointer and the full length, zeros included. A two-byte JPEG start or an
    // empty buffer is too short to name.
    EXPECT_STREQ(byteKind(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()), GetParam().kind);
}

using namespace std::string_literals;

// The signatures as each format's documentation gives them.
INSTANTIATE_TEST_SUITE_P(Table, Kinds,
                         ::testing::Values(KindCase{"Jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "JPEG"},
                                           KindCase{"Png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "PNG"},
                                           KindCase{"Gif", "GIF89a\x10\0"s, "GIF"},
                                           KindCase{"Bmp", "BM\x36\0\0\0\0\0\0\0\x36\0\0\0"s, "BMP"},
                                           KindCase{"TiffIntel", "II*\0\x08\0\0\0"s, "TIFF"},
                                           KindCase{"TiffMotorola", "MM\0*\0\0\0\x08"s, "TIFF"},
                                           KindCase{"WebP", "RIFF\x24\0\0\0WEBPVP8 "s, "WebP"},
                                           KindCase{"Heic",
                                                    "\0\0\0\x18"
                                                    "ftypheic\0\0\0\0"s,
                                                    "HEIC/HEIF"},
                                           KindCase{"Mif1",
                                                    "\0\0\0\x1C"
                                                    "ftypmif1\0\0\0\0"s,
                                                    "HEIC/HEIF"},
                                           KindCase{"Mp4IsNotHeif",
                                                    "\0\0\0\x18"
                                                    "ftypisom\0\0\0\0"s,
                                                    "unknown"},
                                           KindCase{"RiffWave", "RIFF\x24\0\0\0WAVEfmt "s, "unknown"},
                                           KindCase{"JpegMissingThirdByte", "\xFF\xD8"s, "unknown"},
                                           KindCase{"Empty", ""s, "empty"}),
                         [](const ::testing::TestParamInfo<KindCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace dwindle::test
