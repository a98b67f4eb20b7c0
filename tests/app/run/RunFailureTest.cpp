// Runs that end by a failure from outside the picture: the connection lost
// before a picture's bytes are read, and a run started inside another that
// fails, after which the outer run goes on without the close guard.

#include "RunFixture.h"
#include "tools/HrDatabase.h"

#include <QMetaObject>

#include <optional>
#include <utility>

namespace dwindle::test {
namespace {

// Queued now, delivered by the run's first processing of pending messages
// (after its first JPG row).
template <class F>
void afterFirstJpgRow(TfrmDwindle& form, F action)
{
    QMetaObject::invokeMethod(&form, std::move(action), Qt::QueuedConnection);
}

// The run without workers reads each row's picture at its turn; with a
// worker it reads the next row's picture while it shows the row before.
struct LostCase {
    const char* name;
    int workers;
    const char* message;     // the client's own words for a connection that the server has ended
    bool brownsPictureShown; // Brown's picture was read before the server ended the attachment
};

void PrintTo(const LostCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadFailure : public RunFixture, public ::testing::WithParamInterface<LostCase> {};

// The server ends the window's attachment while the run processes messages
// after the first row. The listing already holds the next row, so the run
// gets as far as showing its progress and names. Without a worker it fails
// when it reads Brown's picture from the server: the labels that come later
// still show the row before, and the stored picture's box stays empty. With
// a worker, Brown's picture was read ahead, before the attachment ended: the
// run shows it and fails at its write.
TEST_P(ReadFailure, LostConnectionStopsTheRunAtTheNextCallToTheServer)
{
    const LostCase& c = GetParam();
    runWorkers = c.workers;
    const Bytes adams = portrait(91, 85, 0.8, 160, 120);
    const Bytes brown = tools::padJpegTo(portrait(92, 85, 0.8, 160, 120), 60000);
    ASSERT_LT(adams.size(), 50000u);
    db.addPortrait(1, "Al", "Adams", 1, adams);
    db.addPortrait(2, "Bo", "Brown", 2, brown);
    connect();

    afterFirstJpgRow(*form, [this] { db.killOtherAttachments(); });
    run();
    ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
    EXPECT_TRUE(staysTrue([&] { return watcher.boxes().size() == 1; }));
    ASSERT_EQ(watcher.boxes().size(), 1u);
    EXPECT_EQ(boxTexts().front(), c.message);
    EXPECT_FALSE(running());
    EXPECT_TRUE(buttonNamed(*form, "btnRun")->isEnabled());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "2 of 2");
    EXPECT_EQ(caption(labelNamed(*form, "lblFirstName")), "Bo");
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Brown");
    const Bytes& shown = c.brownsPictureShown ? brown : adams;
    EXPECT_EQ(caption(labelNamed(*form, "lblStreamSize")), std::to_string(shown.size()));
    EXPECT_EQ(caption(labelNamed(*form, "lblShrunkSize")), std::to_string(reencode(shown).size()));
    EXPECT_EQ(imageNamed(*form, "imgOriginal")->Picture() != nullptr, c.brownsPictureShown);

    // Run again: it fails while opening its statements, before it sets the
    // bar, with the client's message for the lost connection.
    watcher.clear();
    run();
    ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error writing data to the connection."});
    EXPECT_FALSE(running());
    EXPECT_EQ(progressBarNamed(*form, "pbCount")->Position(), 2);
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "2 of 2");

    exitProgram();
    EXPECT_EQ(db.committedImage(2), brown) << "nothing was written";
}

INSTANTIATE_TEST_SUITE_P(Workers, ReadFailure,
                         ::testing::Values(LostCase{"None", 0, "Error reading data from the connection.", false},
                                           LostCase{"One", 1, "Error reading data from the connection.", true}),
                         [](const ::testing::TestParamInfo<LostCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- nested run

class NestedFailure : public RunFixture {};

// Run is clicked while the first run processes messages after Adams. The
// nested run starts again at the first row, handles Adams (as the first run
// wrote it) and fails at Brown, whose bytes are no JPEG; its failure is shown
// and it clears the busy flag. The first run then goes on from the row after
// Brown with the busy flag already false: a close request meanwhile is
// accepted, and the rows after Brown are still handled, counted on from the
// nested run's bar and measured against the first run's own maxima (Adams's
// stored picture is the largest and widest of all).
TEST_F(NestedFailure, TheOuterRunGoesOnAfterTheFailingRowWithoutTheCloseGuard)
{
    const Bytes adams = tools::padJpegTo(portrait(101, 90, 1.0, 300, 200), 70000);
    const Bytes clark = tools::padJpegTo(portrait(103, 90, 1.0, 200, 260), 60000);
    const Bytes davis = portrait(104, 85, 0.5, 100, 100);
    ASSERT_LT(davis.size(), 50000u);
    db.addPortrait(1, "Al", "Adams", 1, adams);
    db.addPortrait(2, "Bo", "Brown", 2, tools::bitmapFile(60, 80, 3));
    db.addPortrait(3, "Cy", "Clark", 3, clark);
    db.addPortrait(4, "Di", "Davis", 4, davis);
    connect();

    std::optional<bool> runningAfterNested;
    std::optional<bool> closedDuringOuter;
    std::string progressAfterNested;
    afterFirstJpgRow(*form, [&] {
        test::click(buttonNamed(*form, "btnRun")); // returns when the nested run has failed
        runningAfterNested = running();
        progressAfterNested = caption(labelNamed(*form, "lblProgress"));
        QMetaObject::invokeMethod(
            form.get(), [&] { closedDuringOuter = form->close(); }, Qt::QueuedConnection);
    });
    run();

    EXPECT_EQ(boxTexts(), std::vector<std::string>{"JPEG error #53."});
    ASSERT_TRUE(runningAfterNested.has_value());
    EXPECT_FALSE(*runningAfterNested);
    EXPECT_EQ(progressAfterNested, "2 of 4") << "the nested run stopped at Brown";
    ASSERT_TRUE(closedDuringOuter.has_value()) << "the close request came during the first run";
    EXPECT_TRUE(*closedDuringOuter) << "the close guard no longer holds";

    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "4 of 4");
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Davis");
    EXPECT_EQ(caption(labelNamed(*form, "lblStreamSize")), std::to_string(davis.size()));
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxSize")), std::to_string(adams.size()));
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxWidth")), "300");
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxHeight")), "260");
    EXPECT_FALSE(running());

    form.reset(); // the program's end: the window is already closed
    const Bytes adamsOnce = reencode(adams);
    EXPECT_EQ(db.committedImage(1), afterRun(adamsOnce));
    EXPECT_EQ(db.committedImage(2), tools::bitmapFile(60, 80, 3));
    EXPECT_EQ(db.committedImage(3), reencode(clark));
    EXPECT_EQ(db.committedImage(4), davis);
}

} // namespace
} // namespace dwindle::test
