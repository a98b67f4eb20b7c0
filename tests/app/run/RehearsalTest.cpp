// A database that decides row by row, as sites make them: a trigger that
// refuses a picture under 12 KB with the site's exception, a trigger that
// keeps a frozen portrait, a read-only database. The plan without writing
// says that only a rehearsal can weigh the trigger; dwindle-check --rehearse
// makes every write, reads it back and rolls back, and says where the run
// stops, with the window's numbers and the server's message, and which rows
// the server kept other bytes in. The rehearsal leaves every picture as it
// was; then the window's run does exactly what it said.

#include "RunFixture.h"
#include "tests/support/check/CheckProgram.h"
#include "tests/support/check/ReadOnlyDatabase.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

namespace dwindle::test {
namespace {

// A box's text on one line, as the report gives a message of several lines.
std::string onOneLine(std::string text)
{
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, " / ");
    return text;
}

struct RehearsalCase {
    const char* name;
    std::vector<std::string> statements; // as SYSDBA, after the rows
    bool readOnly;
    // The plain plan's "run now" line, the rehearsal's, and its exit status.
    std::string planRunNow;
    std::string rehearsalRunNow;
    int rehearsalExit;
    // The window: its box (empty: none) and its count at the end; the rows
    // (1-based) that hold their re-encoding after the program's end.
    std::string box;
    std::string progress;
    std::vector<int> written;
    // The rows where the server kept other bytes than the run wrote.
    std::vector<int> changed;
    // More arguments for the rehearsal (--leave-traces), and a sequence that
    // a trigger advances: the rehearsal's count of it ("sequence G: 0
    // before, 3 after") and the window's run advance it alike.
    std::vector<std::string> rehearsalArgs = {};
    std::string sequence = {};
};

void PrintTo(const RehearsalCase& c, std::ostream* os)
{
    *os << c.name;
}

class Rehearsal : public RunFixture, public ::testing::WithParamInterface<RehearsalCase> {
protected:
    std::vector<std::pair<std::string, std::string>> images() const
    {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& row : db.select("select imageid as C0, image as C1 from images"))
            rows.emplace_back(row.at(0), row.at(1));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_P(Rehearsal, SaysWhatTheRunDoesAndLeavesEveryPictureAsItWas)
{
    const RehearsalCase& c = GetParam();
    // Adams under the limit (kept); Brown, Clark and Davis over it. Clark's
    // re-encoding is a few KB: its bytes are mostly padding.
    const std::vector<Bytes> pictures = {
        portrait(601, 85, 0.8, 160, 120),
        portrait(602, 95, 1.5, 800, 1000),
        tools::padJpegTo(portrait(603, 90, 1.0, 160, 120), 60000),
        portrait(604, 95, 1.5, 800, 1000),
    };
    const char* const names[] = {"Adams", "Brown", "Clark", "Davis"};
    ASSERT_LT(reencode(pictures[2]).size(), 12000u);
    ASSERT_GT(reencode(pictures[1]).size(), 12000u);
    ASSERT_GT(reencode(pictures[3]).size(), 12000u);
    for (std::size_t i = 0; i < pictures.size(); ++i)
        db.addPortrait(static_cast<std::int32_t>(i + 1), "X", names[i], static_cast<std::int32_t>(i + 1), pictures[i]);
    for (const std::string& sql : c.statements)
        db.execute(sql);
    const auto before = images();

    db.writeSettings(settings.path());
    std::unique_ptr<ReadOnlyDatabase> readOnly;
    if (c.readOnly)
        readOnly = std::make_unique<ReadOnlyDatabase>(db);
    const CheckResult plan = runCheckProgram({"--settings", settings.file("paxtor.ini")});
    EXPECT_EQ(lineStarting(plan.out, "run now"), c.planRunNow) << plan.out << plan.err;
    std::vector<std::string> args = {"--settings", settings.file("paxtor.ini"), "--rehearse"};
    args.insert(args.end(), c.rehearsalArgs.begin(), c.rehearsalArgs.end());
    const CheckResult rehearsal = runCheckProgram(args);
    EXPECT_EQ(rehearsal.exitCode, c.rehearsalExit) << rehearsal.out << rehearsal.err;
    EXPECT_EQ(lineStarting(rehearsal.out, "run now"), c.rehearsalRunNow) << rehearsal.out;
    for (const int row : c.changed)
        EXPECT_TRUE(contains(rehearsal.out, "\n  " + std::to_string(row) + "     " + std::to_string(row) + "        " +
                                                names[row - 1]))
            << rehearsal.out;
    EXPECT_EQ(contains(rehearsal.out, "rows where the server kept other bytes than Run wrote"), !c.changed.empty())
        << rehearsal.out;
    EXPECT_TRUE(images() == before) << "the rehearsal left a picture changed, or a row more or less";
    // The sequence's advance as the rehearsal counted it.
    long rehearsed = 0;
    const auto value = [&] {
        return std::stol(db.select("select gen_id(" + c.sequence + ", 0) as C0 from rdb$database").at(0).at(0));
    };
    if (!c.sequence.empty()) {
        const std::string lead = "            sequence " + c.sequence + ": ";
        const std::size_t at = rehearsal.out.find(lead, rehearsal.out.find("left, as counted before and after it"));
        ASSERT_NE(at, std::string::npos) << rehearsal.out;
        long from = 0, to = 0;
        ASSERT_EQ(std::sscanf(rehearsal.out.c_str() + at + lead.size(), "%ld before, %ld after", &from, &to), 2)
            << rehearsal.out;
        rehearsed = to - from;
        EXPECT_EQ(value(), to) << "the server's own view of the sequence";
    }
    const long sequenceBefore = c.sequence.empty() ? 0 : value();

    connect();
    run();
    if (c.box.empty()) {
        ASSERT_TRUE(waitUntil([&] { return !running(); }));
        EXPECT_EQ(boxTexts(), std::vector<std::string>{});
    } else {
        ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
        EXPECT_EQ(onOneLine(boxTexts().front()), c.box);
        EXPECT_TRUE(contains(c.rehearsalRunNow, ": " + c.box)) << "the rehearsal gave the box's text";
    }
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), c.progress);
    exitProgram();
    readOnly.reset();
    if (!c.sequence.empty()) {
        EXPECT_EQ(value() - sequenceBefore, rehearsed) << "the window's run advanced the sequence otherwise";
    }

    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const bool written = std::find(c.written.begin(), c.written.end(), static_cast<int>(i + 1)) != c.written.end();
        EXPECT_EQ(db.committedImage(static_cast<std::int32_t>(i + 1)), written ? reencode(pictures[i]) : pictures[i]);
    }
}

const std::string kPerRow = "run now   passes every row, unless the trigger IMAGES_BU refuses or changes a row "
                            "(dwindle-check --rehearse tells): writes 3, keeps 1, passes over 0";
// The server's message, as its isql shows it too, on one line.
const std::string kSmall = "exception 1 / E_PICTURE_TOO_SMALL / A portrait must be over 12 KB (HR policy 4.2) / At "
                           "trigger 'IMAGES_BU' line: 1, col: 102.";

INSTANTIATE_TEST_SUITE_P(
    Databases, Rehearsal,
    ::testing::Values(
        RehearsalCase{"ATriggerRefusesSmallPictures",
                      {"create exception e_picture_too_small 'A portrait must be over 12 KB (HR policy 4.2)'",
                       "create trigger images_bu for images before update as begin "
                       "if (octet_length(new.image) < 12000) then exception e_picture_too_small; end",
                       "grant usage on exception e_picture_too_small to trigger images_bu"},
                      false,
                      kPerRow,
                      "run now   stops at row 3 of 4 (Clark, X), the window at 3 of 4, at its write: " + kSmall,
                      1,
                      kSmall,
                      "3 of 4",
                      {2},
                      {}},
        RehearsalCase{"ATriggerKeepsAFrozenPortrait",
                      {"create trigger images_bu for images before update as begin "
                       "if (new.imageid = 4) then new.image = old.image; end"},
                      false,
                      kPerRow,
                      "run now   passes every row: writes 3, keeps 1, passes over 0",
                      0,
                      "",
                      "4 of 4",
                      {2, 3},
                      {4}},
        // A log of each new picture's size reads the picture: it changes no
        // row, and the plan does not send the reader to a rehearsal for it.
        RehearsalCase{"ATriggerLogsEachPicturesSize",
                      {"create table images_log (imageid integer, bytes integer)",
                       "create trigger images_au for images after update as begin insert into images_log "
                       "(imageid, bytes) values (new.imageid, octet_length(new.image)); end",
                       "grant insert on images_log to trigger images_au"},
                      false,
                      "run now   passes every row: writes 3, keeps 1, passes over 0",
                      "run now   passes every row: writes 3, keeps 1, passes over 0",
                      0,
                      "",
                      "4 of 4",
                      {2, 3, 4},
                      {}},
        // Each write takes a number from a sequence, which no rollback gives
        // back: the rehearsal, told to leave that, counts it, and the
        // window's run takes as many.
        RehearsalCase{"ATriggerNumbersItsLogFromASequence",
                      {"create sequence log_seq", "create table images_log (id integer, imageid integer)",
                       "create trigger images_au for images after update as begin insert into images_log "
                       "(id, imageid) values (next value for log_seq, new.imageid); end",
                       "grant insert on images_log to trigger images_au",
                       "grant usage on sequence log_seq to trigger images_au",
                       "grant usage on sequence log_seq to user photokeeper"},
                      false,
                      "run now   passes every row: writes 3, keeps 1, passes over 0",
                      "run now   passes every row: writes 3, keeps 1, passes over 0",
                      0,
                      "",
                      "4 of 4",
                      {2, 3, 4},
                      {},
                      {"--leave-traces"},
                      "LOG_SEQ"},
        RehearsalCase{"AReadOnlyDatabase",
                      {},
                      true,
                      "run now   stops at row 2 of 4 (Brown, X), the window at 2 of 4, at its first write: attempted "
                      "update on read-only database.",
                      "run now   stops at row 2 of 4 (Brown, X), the window at 2 of 4, at its first write: attempted "
                      "update on read-only database.",
                      1,
                      "attempted update on read-only database.",
                      "2 of 4",
                      {},
                      {}}),
    [](const ::testing::TestParamInfo<RehearsalCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace dwindle::test
