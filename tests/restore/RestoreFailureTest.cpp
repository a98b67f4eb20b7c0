// A restore that cannot go through restores nothing: a write that a trigger
// refuses, or whose bytes a trigger keeps, rolls every write back; a restore
// killed while it waits on a row leaves nothing written; a copy that cannot
// be read, or lacks IMAGES, ends with 2 before anything is written. And the
// progress line, which only a terminal gets.

#include "RestoreFixture.h"

#include <QProcess>
#include <QThread>

#include <chrono>

namespace dwindle::test {
namespace {

// Adams and Clark, both written by the run, both restorable after it.
class Failures : public RestoreFixture {
protected:
    void addRowsAndRun()
    {
        adams = portrait(801, 95, 1.5, 480, 640);
        clark = portrait(803, 95, 1.5, 520, 680);
        db.addPortrait(1, "Al", "Adams", 1, adams);
        db.addPortrait(3, "Cy", "Clark", 3, clark);
        copyThenRun();
        afterRun = imagesRows(db);
        ASSERT_EQ(bytesUnder(afterRun, "3"), text(reencode(clark))) << "the run wrote Clark's picture";
    }

    Bytes adams, clark;
    ImagesRows afterRun;
};

struct TriggerCase {
    const char* name;
    std::vector<std::string> statements; // as SYSDBA, after the run
    std::string message;                 // in the failure the program prints (the server's lines end in CR LF)
};

void PrintTo(const TriggerCase& c, std::ostream* os)
{
    *os << c.name;
}

class Triggers : public Failures, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(Triggers, RollEveryWriteBackAndEndWithTwo)
{
    addRowsAndRun();
    for (const std::string& sql : GetParam().statements)
        db.execute(sql);

    const CheckResult applied = restore({"--apply"});
    EXPECT_EQ(applied.exitCode, 2) << applied.err;
    EXPECT_TRUE(contains(applied.err, "dwindle-restore: restoring failed: nothing was restored\n")) << applied.err;
    EXPECT_TRUE(contains(applied.err, GetParam().message)) << applied.err;
    EXPECT_TRUE(contains(applied.out, "restores  2 pictures: failed, nothing was restored (below)\n")) << applied.out;
    // Adams's write went through before Clark's failed: rolled back with it.
    EXPECT_TRUE(imagesRows(db) == afterRun) << "a write of the failed restore stayed";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Triggers,
    ::testing::Values(
        TriggerCase{
            "Refuses",
            {"create exception e_frozen 'the portrait of this id is frozen'",
             "create trigger t_frozen for images before update as begin "
             "if (new.imageid = 3) then exception e_frozen; end",
             "grant usage on exception e_frozen to trigger t_frozen"},
            "writing IMAGEID 3 (Clark, Cy) failed: exception 1\r\nE_FROZEN\r\nthe portrait of this id is frozen"},
        TriggerCase{"KeepsTheBytes",
                    {"create trigger t_keep for images before update as begin "
                     "if (new.imageid = 3) then new.image = old.image; end"},
                    "IMAGEID 3 (Clark, Cy) reads back " /* the run's bytes */}),
    [](const ::testing::TestParamInfo<TriggerCase>& p) { return std::string(p.param.name); });

// Killed while its second write waits on a row that another user holds: the
// first write was made in the same transaction, and is gone with it.
TEST_F(Failures, KilledOnTheWayRestoresNothing)
{
    addRowsAndRun();
    // Clark's row changed and not yet saved by another user.
    tools::ConnectedStore holder(db);
    TMemoryStream other;
    tools::fillStream(other, portrait(809, 90, 1.0, 200, 160));
    holder.UpdateImage(3, other);

    QProcess process;
    process.start(QStringLiteral(DWINDLE_RESTORE_PROGRAM),
                  {QStringLiteral("--settings"), QString::fromStdString(settings.file("paxtor.ini")),
                   QStringLiteral("--from"), QString::fromStdString(copy->path()), QStringLiteral("--apply")});
    ASSERT_TRUE(process.waitForStarted());
    // Its update waits on the held row: the server shows the statement at
    // work for the program's attachment.
    const std::string waiting = "select count(*) as C0 from mon$statements s join mon$attachments a "
                                "on a.mon$attachment_id = s.mon$attachment_id where s.mon$state = 1 and "
                                "a.mon$remote_process containing 'dwindle-restore' and "
                                "s.mon$sql_text containing 'update IMAGES'";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (db.select(waiting).at(0).at(0) == "0" && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(20);
    ASSERT_EQ(db.select(waiting).at(0).at(0), "1") << "the restore never waited on the held row";
    process.kill();
    process.waitForFinished();
    holder.Rollback();

    EXPECT_TRUE(imagesRows(db) == afterRun) << "a write of the killed restore stayed";
    // And the restore is still to be made.
    const CheckResult plan = restore({"--tsv", "-"});
    EXPECT_EQ(decisions(plan), (std::map<std::string, std::string>{{"1", "restorable"}, {"3", "restorable"}}))
        << plan.err;
}

// A copy that cannot serve: nothing is judged, nothing written.
struct CopyCase {
    const char* name;
    bool database; // an empty database, or none at all
    std::string message;
};

void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnusableCopies : public ::testing::TestWithParam<CopyCase> {};

TEST_P(UnusableCopies, EndWithTwoAndWriteNothing)
{
    tools::TestDatabase db;
    db.addPortrait(1, "Al", "Adams", 1, portrait(811, 95, 1.5, 480, 640));
    tools::TempDir settings;
    db.writeSettings(settings.path());
    std::unique_ptr<tools::TestDatabase> emptyCopy;
    std::string from = tools::testServer().dataDir + "/dwindle-no-such-copy.fdb";
    if (GetParam().database) {
        tools::TestSchema empty;
        empty.hrTables = false;
        emptyCopy = std::make_unique<tools::TestDatabase>(empty);
        from = emptyCopy->path();
    }
    const ImagesRows before = imagesRows(db);

    const CheckResult result = runRestoreProgram(settings, {"--from", from, "--apply"});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_TRUE(contains(result.err, GetParam().message)) << result.err;
    // The copy is named, not the database.
    EXPECT_TRUE(contains(result.err, "the copy " + tools::testServer().connectionString(from))) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(imagesRows(db) == before);
}

INSTANTIATE_TEST_SUITE_P(Table, UnusableCopies,
                         ::testing::Values(CopyCase{"WithoutImages", true, "Table unknown\r\nIMAGES"},
                                           CopyCase{"NoSuchFile", false,
                                                    "dwindle-restore: cannot connect to the copy "}),
                         [](const ::testing::TestParamInfo<CopyCase>& p) { return std::string(p.param.name); });

TEST(Progress, OnlyATerminalGetsIt)
{
    tools::TestDatabase db;
    for (int i = 1; i <= 3; ++i)
        db.addPortrait(i, "P", "Person" + std::to_string(i), i, portrait(820 + static_cast<unsigned>(i)));
    const tools::TestDatabase copy{tools::BackupOf{db}};
    tools::TempDir settings;
    db.writeSettings(settings.path());
    const std::vector<std::string> args = {"--settings", settings.file("paxtor.ini"), "--from", copy.path()};

    const CheckResult piped = runProgram(DWINDLE_RESTORE_PROGRAM, args);
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_TRUE(contains(piped.out, "restores  nothing: every picture is as in the copy\n")) << piped.out;
    const CheckResult shown = runProgramOnTerminal(DWINDLE_RESTORE_PROGRAM, args);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(contains(shown.out, " of 3 rows, ")) << shown.out;
    EXPECT_TRUE(contains(shown.out, "\r\033[K")) << shown.out;
    EXPECT_TRUE(contains(shown.out, "restores  nothing: every picture is as in the copy")) << shown.out;
}

} // namespace
} // namespace dwindle::test
