// The runner on rows held in memory: every row's outcome against the
// reference codec and the rules worked out by hand, the same outcomes and
// the same written bytes whatever the number of worker threads, a stop that
// ends the run, a run started inside a run, failures of the source at their
// stages, and the rows read ahead bounded in bytes.

#include "run/Runner.h"
#include "core/Exceptions.h"
#include "core/Stream.h"
#include "tests/support/reference/ReferenceCodec.h"
#include "tests/support/run/MemoryRows.h"
#include "tools/HrDatabase.h"
#include "tools/JpegFixtures.h"
#include "tools/Portrait.h"

#include <gtest/gtest.h>

#include <string>

namespace dwindle::test {
namespace {

std::vector<RowOutcome> runOn(MemoryRows& rows, int workers, RecordingSink& sink)
{
    sink.runOn(Runner(rows, RunnerOptions{workers}));
    return sink.outcomes;
}

// The runner's suites run with no worker (every row made at its turn), one,
// and three (rows made out of order, ahead of their turn).
class OnWorkers : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Workers, OnWorkers, ::testing::Values(0, 1, 3),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param); });

// ---------------------------------------------------------------- pictures

// Each written re-encoding is libjpeg-turbo's cjpeg of its djpeg at 40; a
// row is written where the stored picture is over 50000 bytes and the
// re-encoding smaller.
TEST_P(OnWorkers, WritesAndKeepsFollowTheReferenceCodec)
{
    const std::vector<Bytes> pictures = {
        tools::makePortrait(1, 95, 1.5, 480, 640),   // large: written
        tools::makePortrait(2, 88, 0.2, 400, 300),   // small: kept
        tools::makePortrait(3, 20, 3.0, 1100, 1100), // large at 20: its re-encoding is larger, kept
    };
    std::vector<MemoryRow> list;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        list.push_back(memoryRow(static_cast<std::int32_t>(i + 1), "JPG", pictures[i]));
    MemoryRows rows(std::move(list));
    RecordingSink sink;
    const std::vector<RowOutcome> outcomes = runOn(rows, GetParam(), sink);
    ASSERT_EQ(outcomes.size(), pictures.size());
    std::vector<std::pair<PictureId, Bytes>> expectedWrites;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const Bytes shrunk = referenceShrink(pictures[i], 40, false);
        const RowOutcome& o = outcomes[i];
        EXPECT_EQ(o.row, static_cast<int>(i + 1));
        EXPECT_EQ(o.windowPosition, static_cast<int>(i + 1));
        EXPECT_EQ(o.windowCount, 3);
        EXPECT_TRUE(o.read && o.reencoded);
        EXPECT_EQ(o.facts.storedBytes, static_cast<std::int64_t>(pictures[i].size()));
        EXPECT_EQ(o.facts.shrunkBytes, static_cast<std::int64_t>(shrunk.size()));
        const bool written = pictures[i].size() > 50000 && shrunk.size() < pictures[i].size();
        EXPECT_EQ(o.action, written ? RowAction::Write : RowAction::Keep);
        if (written)
            expectedWrites.emplace_back(o.imageId, shrunk);
    }
    EXPECT_EQ(outcomes[0].facts.width, 480);
    EXPECT_EQ(outcomes[0].facts.shrunkHeight, 640);
    EXPECT_EQ(outcomes[1].reason, KeepReason::NotOverLimit);
    EXPECT_EQ(outcomes[2].reason, KeepReason::NotSmaller);
    EXPECT_TRUE(sink.writes == expectedWrites) << "the written bytes are not the reference re-encodings";
    EXPECT_TRUE(sink.reachedEnd);
}

// A phone portrait turned by its Exif tag, and an upload cut short: both are
// re-encoded (to the reference codec's sizes) and kept.
TEST_P(OnWorkers, OrientedAndDamagedPicturesAreKeptWithTheirReason)
{
    const Bytes ordinary = tools::makePortrait(4, 95, 1.5, 480, 640);
    ASSERT_GT(ordinary.size(), 60000u);
    const Bytes oriented = tools::withSegmentAfterHeader(ordinary, tools::exifOrientationSegment(6, false));
    const Bytes cut(ordinary.begin(), ordinary.begin() + static_cast<std::ptrdiff_t>(ordinary.size() * 7 / 10));
    MemoryRows rows({memoryRow(1, "JPG", oriented), memoryRow(2, "JPG", cut)});
    RecordingSink sink;
    const std::vector<RowOutcome> o = runOn(rows, GetParam(), sink);
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[0].reason, KeepReason::Oriented);
    EXPECT_EQ(o[0].facts.orientation, 6);
    EXPECT_FALSE(o[0].facts.madeUpPixels);
    EXPECT_EQ(o[1].reason, KeepReason::Damaged);
    EXPECT_TRUE(o[1].facts.madeUpPixels);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(o[static_cast<std::size_t>(i)].action, RowAction::Keep);
    EXPECT_EQ(o[0].facts.shrunkBytes, static_cast<std::int64_t>(referenceShrink(oriented, 40, false).size()));
    EXPECT_EQ(o[1].facts.shrunkBytes, static_cast<std::int64_t>(referenceShrink(cut, 40, false).size()));
    EXPECT_TRUE(sink.writes.empty());
}

Bytes withoutStart(Bytes bytes, std::size_t lost)
{
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(lost));
    return bytes;
}

// Bytes that are no JPEG stop the run at their row with the failure box's
// text (libjpeg's codes: 53 not a JPEG file, 42 empty input) and the kind of
// the bytes; a plan goes on after them, and the rows after are decided as if
// the stopping row had been dealt with.
TEST_P(OnWorkers, PicturesThatDoNotDecodeStopWithTheBoxTextAndTheirKind)
{
    const Bytes large = tools::makePortrait(5, 95, 1.5, 480, 640);
    MemoryRows rows({memoryRow(1, "JPG", tools::bitmapFile(60, 80, 3)),
                     memoryRow(2, "JPG", withoutStart(tools::makeJpeg({}), 100)), memoryRow(3, "JPG", {}),
                     memoryRow(4, "JPG", large)});
    RecordingSink sink;
    const std::vector<RowOutcome> o = runOn(rows, GetParam(), sink);
    ASSERT_EQ(o.size(), 4u);
    const std::pair<const char*, const char*> expected[] = {
        {"JPEG error #53.", "BMP"}, {"JPEG error #53.", "unknown"}, {"JPEG error #42.", "empty"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(o[i].action, RowAction::Stop);
        EXPECT_EQ(o[i].stage, StopStage::Picture);
        EXPECT_EQ(o[i].message, expected[i].first);
        EXPECT_STREQ(o[i].bytesKind, expected[i].second);
        EXPECT_FALSE(o[i].reencoded);
        EXPECT_EQ(o[i].windowPosition, static_cast<int>(i + 1));
    }
    EXPECT_EQ(o[3].action, RowAction::Write);
    EXPECT_EQ(sink.writes.size(), 1u);
}

// Only exactly "JPG" is handled: the other rows pass whatever their bytes,
// their pictures are never read, and the bar does not count them.
TEST_P(OnWorkers, OnlyExactlyJpgIsHandled)
{
    const Bytes jpeg = tools::makeJpeg({});
    const char* const types[] = {"JPG", "JPG ", " JPG", "jpg", "JPEG", ""};
    std::vector<MemoryRow> list;
    for (const char* type : types)
        list.push_back(memoryRow(static_cast<std::int32_t>(list.size() + 1), type, jpeg));
    list.back().columns.typeNull = true;
    MemoryRows rows(std::move(list));
    RecordingSink sink;
    const std::vector<RowOutcome> o = runOn(rows, GetParam(), sink);
    ASSERT_EQ(o.size(), 6u);
    EXPECT_EQ(o[0].action, RowAction::Keep);
    EXPECT_EQ(o[0].windowPosition, 1);
    for (std::size_t i = 1; i < o.size(); ++i) {
        SCOPED_TRACE(types[i]);
        EXPECT_EQ(o[i].action, RowAction::Pass);
        EXPECT_FALSE(o[i].read);
        EXPECT_EQ(o[i].windowPosition, 0);
    }
    EXPECT_EQ(rows.picturesRead(), std::vector<std::size_t>{0});
}

// ---------------------------------------------------------------- ids

// Persons sharing a picture: written once, at the first row, kept at the
// later ones; an id under which IMAGES holds several pictures is never
// written.
TEST_P(OnWorkers, SharedAndSeveralPictureIdsFollowTheRulesMemory)
{
    const Bytes large = tools::makePortrait(6, 95, 1.5, 480, 640);
    MemoryRows rows({memoryRow(7, "JPG", large), memoryRow(8, "JPG", large), memoryRow(7, "JPG", large),
                     memoryRow(9, "JPG", large)},
                    {PictureId::integer(8)});
    RecordingSink sink;
    const std::vector<RowOutcome> o = runOn(rows, GetParam(), sink);
    ASSERT_EQ(o.size(), 4u);
    EXPECT_EQ(o[0].action, RowAction::Write);
    EXPECT_EQ(o[1].reason, KeepReason::SeveralPictures);
    EXPECT_EQ(o[2].reason, KeepReason::Shared);
    EXPECT_EQ(o[2].sharesRow, 1) << "the shared row does not name the row that wrote its picture";
    EXPECT_EQ(o[3].action, RowAction::Write);
    ASSERT_EQ(sink.writes.size(), 2u);
    EXPECT_EQ(sink.writes[0].first, PictureId::integer(7));
    EXPECT_EQ(sink.writes[1].first, PictureId::integer(9));
}

// ---------------------------------------------------------------- the window's stop

// The window's sink: the run ends at its first stop; nothing after it is
// written or decided, whatever was read and made ahead.
class EndsAtStop : public RecordingSink {
public:
    EndsAtStop() { policy.afterStop = AfterStop::End; }
};

TEST_P(OnWorkers, AStopEndsTheRunAndNothingAfterItIsWritten)
{
    const Bytes large = tools::makePortrait(7, 95, 1.5, 480, 640);
    MemoryRows rows({memoryRow(1, "JPG", large), memoryRow(2, "JPG", tools::bitmapFile(60, 80, 3)),
                     memoryRow(3, "JPG", large), memoryRow(4, "JPG", large)});
    EndsAtStop sink;
    sink.runOn(Runner(rows, RunnerOptions{GetParam()}));
    ASSERT_EQ(sink.outcomes.size(), 2u);
    EXPECT_EQ(sink.outcomes[1].action, RowAction::Stop);
    EXPECT_EQ(sink.outcomes[1].windowPosition, 2);
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0].first, PictureId::integer(1));
    EXPECT_FALSE(sink.reachedEnd);
}

// A picture that cannot be read from the source stops the run at its row,
// after the row is counted and named; nothing after it is read. A failure to
// move to the next row stops the run there, the row not counted.
TEST_P(OnWorkers, FailuresOfTheSourceStopAtTheirStage)
{
    const Bytes small = tools::makePortrait(8, 88, 0.2, 400, 300);
    std::vector<MemoryRow> list = {memoryRow(1, "JPG", small), memoryRow(2, "JPG", small), memoryRow(3, "JPG", small)};
    list[1].readFailure = std::make_exception_ptr(EIBInterBaseError("Error reading data from the connection", -902, 1));
    MemoryRows rows(std::move(list));
    EndsAtStop sink;
    sink.runOn(Runner(rows, RunnerOptions{GetParam()}));
    ASSERT_EQ(sink.outcomes.size(), 2u);
    const RowOutcome& stop = sink.outcomes[1];
    EXPECT_EQ(stop.action, RowAction::Stop);
    EXPECT_EQ(stop.stage, StopStage::Read);
    EXPECT_EQ(stop.windowPosition, 2);
    EXPECT_EQ(stop.message, "Error reading data from the connection.");
    EXPECT_EQ(rows.picturesRead(), (std::vector<std::size_t>{0, 1})) << "read on after a failed read";
}

// A column that cannot be read stops the run at its own row, whatever was
// read ahead: the rows before it are handled and written as without workers,
// the failure names the column and the person, and the bar has moved for a
// row typed "JPG" but not for one whose type could not be read. The window's
// run ends there; a plan goes on with the rows after it.
TEST_P(OnWorkers, AColumnThatCannotBeReadStopsAtItsOwnRow)
{
    const Bytes large = tools::makePortrait(14, 95, 1.5, 480, 640);
    struct Case {
        const char* column;
        bool typeRead;
        int windowPosition;
    };
    for (const Case& c : {Case{"IMAGES.IMAGEID", true, 3}, Case{"IMAGES.IMAGETYPE", false, 2}}) {
        SCOPED_TRACE(c.column);
        auto list = [&] {
            std::vector<MemoryRow> rows;
            for (std::int32_t id = 1; id <= 8; ++id)
                rows.push_back(memoryRow(id, "JPG", large));
            rows[2].columns.columnFailure =
                std::make_exception_ptr(EDatabaseError("qryImages: Value of field 'IMAGEID' is out of range"));
            rows[2].columns.unreadColumn = c.column;
            rows[2].columns.typeRead = c.typeRead;
            return rows;
        };
        MemoryRows rows(list());
        EndsAtStop window;
        window.runOn(Runner(rows, RunnerOptions{GetParam()}));
        ASSERT_EQ(window.outcomes.size(), 3u);
        EXPECT_EQ(window.writes.size(), 2u) << "the rows before the failing one are not all written";
        const RowOutcome& stop = window.outcomes[2];
        EXPECT_EQ(stop.row, 3);
        EXPECT_EQ(stop.action, RowAction::Stop);
        EXPECT_EQ(stop.stage, StopStage::Columns);
        EXPECT_EQ(stop.windowPosition, c.windowPosition);
        EXPECT_EQ(stop.message, std::string(c.column) + " of Row 3, Al (row 3 of the listing) cannot be read: " +
                                    "qryImages: Value of field 'IMAGEID' is out of range.");

        MemoryRows planned(list());
        RecordingSink plan;
        plan.runOn(Runner(planned, RunnerOptions{GetParam()}));
        ASSERT_EQ(plan.outcomes.size(), 8u);
        EXPECT_EQ(plan.outcomes[2].stage, StopStage::Columns);
        EXPECT_EQ(plan.writes.size(), 7u);
        EXPECT_EQ(plan.outcomes[7].windowPosition, c.windowPosition + 5);
        EXPECT_TRUE(plan.reachedEnd);
    }
}

// A stop calls off the work in flight: when the window's run returns at a
// stop, no worker goes on making the large rows read ahead of it; their rows
// stay, to be made at their turn by a run that goes on with them.
TEST(CallOff, NoWorkerIsBusyAfterAStop)
{
    const Bytes large = tools::makePortrait(15, 95, 1.5, 1200, 1600);
    std::vector<MemoryRow> list = {memoryRow(1, "JPG", tools::bitmapFile(60, 80, 3))};
    for (std::int32_t id = 2; id <= 8; ++id)
        list.push_back(memoryRow(id, "JPG", large));
    MemoryRows rows(std::move(list));
    Runner runner(rows, RunnerOptions{3});
    EndsAtStop window;
    const RunEnd end = window.runOn(runner);
    ASSERT_TRUE(end.stop);
    EXPECT_EQ(end.stop->row, 1);
    EXPECT_EQ(runner.workInFlight(), 0) << "workers go on with rows that nobody takes";

    // The next run on the same runner makes them all.
    RecordingSink plan;
    plan.runOn(runner);
    ASSERT_EQ(plan.outcomes.size(), 8u);
    EXPECT_EQ(plan.writes.size(), 7u);
}

// ---------------------------------------------------------------- a run inside a run

// The window's sink starts a run inside its run, from between the rows, as
// a click on Run does: the nested run opens the listing again and walks it
// from the first row; the outer run then finds the listing where the nested
// one left it.
class Nesting : public RecordingSink {
public:
    Nesting(Runner& runner, RecordingSink& nested) : runner_(runner), nested_(nested) {}
    void between(const RowOutcome&) override
    {
        if (!nested_done_) {
            nested_done_ = true;
            nested_.runOn(runner_);
        }
    }

private:
    Runner& runner_;
    RecordingSink& nested_;
    bool nested_done_ = false;
};

TEST_P(OnWorkers, ARunInsideARunStartsAtTheFirstRowAndTheOuterRunFindsTheEnd)
{
    const Bytes small = tools::makePortrait(9, 88, 0.2, 400, 300);
    MemoryRows rows({memoryRow(1, "JPG", small), memoryRow(2, "JPG", small), memoryRow(3, "JPG", small)});
    Runner runner(rows, RunnerOptions{GetParam()});
    RecordingSink nested;
    Nesting outer(runner, nested);
    outer.runOn(runner);
    EXPECT_EQ(rows.opened(), 2);
    ASSERT_EQ(nested.outcomes.size(), 3u);
    EXPECT_EQ(nested.outcomes.front().row, 1);
    EXPECT_TRUE(nested.reachedEnd);
    ASSERT_EQ(outer.outcomes.size(), 1u) << "the outer run went on past the nested run's end";
    EXPECT_TRUE(outer.reachedEnd);
}

// The nested run stops at row 2: the outer run goes on from row 3, counted
// on from the nested run's bar.
TEST_P(OnWorkers, AfterANestedRunStopsTheOuterRunGoesOnAfterTheStoppingRow)
{
    const Bytes small = tools::makePortrait(10, 88, 0.2, 400, 300);
    MemoryRows rows({memoryRow(1, "JPG", small), memoryRow(2, "JPG", tools::bitmapFile(60, 80, 3)),
                     memoryRow(3, "JPG", small), memoryRow(4, "JPG", small)});
    Runner runner(rows, RunnerOptions{GetParam()});
    EndsAtStop nested;
    Nesting outer(runner, nested);
    outer.runOn(runner);
    ASSERT_EQ(nested.outcomes.size(), 2u);
    EXPECT_EQ(nested.outcomes.back().action, RowAction::Stop);
    ASSERT_EQ(outer.outcomes.size(), 3u);
    EXPECT_EQ(outer.outcomes[1].row, 3);
    EXPECT_EQ(outer.outcomes[1].windowPosition, 3);
    EXPECT_EQ(outer.outcomes[2].row, 4);
    EXPECT_EQ(outer.outcomes[2].windowPosition, 4);
    EXPECT_TRUE(outer.reachedEnd);
}

// ---------------------------------------------------------------- agreement

// The sinks are the only difference: the same rows give the same outcomes
// and the same written bytes with and without workers, and the window's
// numbers are the same.
TEST(Agreement, TheOutcomesAreTheSameWhateverTheWorkers)
{
    const Bytes a = tools::makePortrait(11, 95, 1.5, 480, 640);
    const Bytes b = tools::makePortrait(12, 88, 0.2, 400, 300);
    const Bytes c = tools::makePortrait(13, 95, 1.5, 640, 480);
    auto list = [&] {
        return std::vector<MemoryRow>{
            memoryRow(1, "JPG", a), memoryRow(2, "PNG", b),  memoryRow(3, "JPG", b),
            memoryRow(1, "JPG", a), memoryRow(4, "JPG", {}), memoryRow(5, "JPG", c),
            memoryRow(6, "jpg", c), memoryRow(7, "JPG", c),  memoryRow(8, "JPG", tools::bitmapFile(8, 8, 1)),
            memoryRow(9, "JPG", a),
        };
    };
    std::vector<std::vector<RowOutcome>> outcomes;
    std::vector<std::vector<std::pair<PictureId, Bytes>>> writes;
    for (const int workers : {0, 1, 2, 5}) {
        MemoryRows rows(list(), {PictureId::integer(7)});
        RecordingSink sink;
        runOn(rows, workers, sink);
        outcomes.push_back(sink.outcomes);
        writes.push_back(sink.writes);
    }
    for (std::size_t run = 1; run < outcomes.size(); ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(outcomes[run].size(), outcomes[0].size());
        for (std::size_t i = 0; i < outcomes[0].size(); ++i) {
            const RowOutcome& x = outcomes[0][i];
            const RowOutcome& y = outcomes[run][i];
            EXPECT_EQ(y.row, x.row);
            EXPECT_EQ(y.action, x.action);
            EXPECT_EQ(y.reason, x.reason);
            EXPECT_EQ(y.message, x.message);
            EXPECT_EQ(y.windowPosition, x.windowPosition);
            EXPECT_EQ(y.facts.storedBytes, x.facts.storedBytes);
            EXPECT_EQ(y.facts.shrunkBytes, x.facts.shrunkBytes);
        }
        EXPECT_TRUE(writes[run] == writes[0]);
    }
    // Hand-checked: rows 1 and 6 and 10 written (10: another id), 4 shared, 8 several.
    std::vector<RowAction> actions;
    for (const RowOutcome& o : outcomes[0])
        actions.push_back(o.action);
    EXPECT_EQ(actions, (std::vector<RowAction>{RowAction::Write, RowAction::Pass, RowAction::Keep, RowAction::Keep,
                                               RowAction::Stop, RowAction::Write, RowAction::Pass, RowAction::Keep,
                                               RowAction::Stop, RowAction::Write}));
}

// ---------------------------------------------------------------- memory

// Rows are read ahead only while the pictures in flight stay under the
// bound: with a bound of one byte, never more than one row beyond the one
// at its turn, however large and many the pictures.
TEST(ReadAhead, StaysWithinTheBoundInBytes)
{
    const Bytes large = tools::makePortrait(14, 95, 1.5, 1200, 1600);
    std::vector<MemoryRow> list;
    for (int i = 1; i <= 12; ++i)
        list.push_back(memoryRow(i, "JPG", large));
    MemoryRows rows(std::move(list));

    class Watching : public RecordingSink {
    public:
        explicit Watching(const MemoryRows& rows) : rows_(rows) {}
        void decided(const RowOutcome& o) override
        {
            RecordingSink::decided(o);
            most = std::max(most, static_cast<int>(rows_.picturesRead().size()) - o.row);
        }
        int most = 0;

    private:
        const MemoryRows& rows_;
    };
    Watching sink(rows);
    sink.runOn(Runner(rows, RunnerOptions{3, 1}));
    EXPECT_EQ(sink.outcomes.size(), 12u);
    EXPECT_LE(sink.most, 1);

    // Unbounded, three workers keep up to eight rows in flight.
    MemoryRows again(std::vector<MemoryRow>(12, memoryRow(1, "JPG", large)));
    Watching wide(again);
    wide.runOn(Runner(again, RunnerOptions{3, std::int64_t{1} << 40}));
    EXPECT_GT(wide.most, 1);
    EXPECT_LE(wide.most, 8);
}

// The bound is given back as rows are taken: with room for three large rows'
// pictures and three workers, which could hold eight rows, each row up to the
// last two is decided with rows after it read ahead, late in the listing as
// early; were the taken rows' bytes still counted, reading ahead would end
// after the first few rows.
TEST(ReadAhead, TheBoundIsGivenBackAsRowsAreTaken)
{
    const Bytes large = tools::makePortrait(15, 95, 1.5, 1200, 1600);
    MemoryRows rows(std::vector<MemoryRow>(12, memoryRow(1, "JPG", large)));
    class Ahead : public RecordingSink {
    public:
        explicit Ahead(const MemoryRows& rows) : rows_(rows) {}
        void decided(const RowOutcome& o) override
        {
            RecordingSink::decided(o);
            ahead.push_back(static_cast<int>(rows_.picturesRead().size()) - o.row);
        }
        std::vector<int> ahead; // row by row, the rows read beyond it when it was decided

    private:
        const MemoryRows& rows_;
    };
    Ahead sink(rows);
    TMemoryStream stored;
    stored.WriteBuffer(large.data(), large.size());
    sink.runOn(Runner(rows, RunnerOptions{3, 3 * rowPicturesCost(stored, sink.work())}));
    ASSERT_EQ(sink.ahead.size(), 12u);
    std::vector<int> nothingAhead, beyondTheBound;
    for (int row = 1; row <= 10; ++row) {
        if (sink.ahead[row - 1] < 1)
            nothingAhead.push_back(row);
        if (sink.ahead[row - 1] > 3)
            beyondTheBound.push_back(row);
    }
    EXPECT_EQ(nothingAhead, std::vector<int>{}) << "rows decided with no row read ahead";
    EXPECT_EQ(beyondTheBound, std::vector<int>{}) << "rows decided with more than three rows read ahead";
}

} // namespace
} // namespace dwindle::test
