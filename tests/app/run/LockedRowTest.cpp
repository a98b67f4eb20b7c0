// A portrait row that another user's open transaction has changed (an HR
// clerk's form, not yet saved). Run waits for that transaction, at most as
// long as its own lock time-out:
// - the other user keeps the change: the run stops at that row once the
//   time-out has passed, like at any database failure;
// - the other user cancels (rolls back) within the wait: the run writes the
//   row and goes on, without a message;
// - the other user saves (commits): the run stops at that row at once with
//   the server's update conflict, and so does every later Run of the same
//   program, whose one transaction still sees the database as it was.
// What was written before stays and is committed at the end.

#include "RunFixture.h"
#include "tests/support/check/CheckProgram.h"
#include "tests/support/watchdog/Watchdog.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace dwindle::test {
namespace {

using Clock = std::chrono::steady_clock;

// How the other user's transaction ends while the run waits for its row.
enum class HolderEnds { Never, RollsBack, Commits };

class LockedRow : public RunFixture {
protected:
    void SetUp() override
    {
        for (const Bytes* b : {&first, &locked, &last})
            ASSERT_GT(b->size(), 50000u);
        db.addPortrait(1, "Anna", "Adler", 1, first);
        db.addPortrait(2, "Bert", "Brandt", 2, locked);
        db.addPortrait(3, "Cora", "Cramer", 3, last);
        // The colleague changes the second picture's row and keeps the change open.
        edit.ExecSQL();
    }

    // Runs while the colleague's transaction stays open or ends as told, once
    // the server shows the run's update waiting on the row. Returns when the
    // run has ended; the run's end and the colleague's end are recorded.
    void runWhileHeld(HolderEnds ends)
    {
        std::atomic<bool> stop{false};
        std::thread colleagueThread;
        if (ends != HolderEnds::Never)
            colleagueThread = std::thread([&] {
                if (!waitForWaitingUpdate(stop))
                    return;
                std::this_thread::sleep_for(std::chrono::seconds(1)); // well inside the wait
                if (ends == HolderEnds::RollsBack)
                    colleague.IBTransaction1()->Rollback();
                else
                    colleague.IBTransaction1()->Commit();
                colleagueEnded = Clock::now();
            });
        const auto start = Clock::now();
        {
            // A run still blocked long after the wait's bound fails the test
            // rather than holding the suite: the wait must be bounded.
            const Watchdog watchdog("Run on a row locked by another transaction",
                                    std::chrono::seconds(kLockTimeoutSeconds * 3));
            run();
        }
        runEnded = Clock::now();
        waited = runEnded - start;
        stop = true;
        if (colleagueThread.joinable())
            colleagueThread.join();
    }

    // Polls the server's view until the window's update of images is running
    // (waiting on the colleague's row); false when stop is set first.
    bool waitForWaitingUpdate(const std::atomic<bool>& stop) const
    {
        while (!stop) {
            const auto rows = db.select("select s.mon$statement_id as C0 from mon$statements s "
                                        "join mon$attachments a on a.mon$attachment_id = s.mon$attachment_id "
                                        "where a.mon$user = 'PHOTOKEEPER' and s.mon$state = 1 "
                                        "and s.mon$sql_text starting with 'update IMAGES'");
            if (!rows.empty())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    const Bytes first = portrait(21);
    const Bytes locked = portrait(22);
    const Bytes last = portrait(23);
    // Another desk with the program's own rights: it may change the picture
    // column alone.
    tools::ConnectedStore colleague{db};
    TIBQuery edit{"qryEdit", *colleague.dbPaxtor(), {"update images set image = image where imageid = 2"}};
    Clock::time_point colleagueEnded{}, runEnded{};
    Clock::duration waited{};
    tools::TempDir settings;
};

// The colleague never saves: the run waits for the time-out (a short one
// here), then stops at that row with the server's lock time-out.
TEST_F(LockedRow, RunStopsThereAfterTheLockTimeoutAndEarlierWritesAreCommitted)
{
    lockTimeoutSeconds = 3;
    connect();
    runWhileHeld(HolderEnds::Never);
    EXPECT_GE(waited, std::chrono::seconds(*lockTimeoutSeconds - 1)); // it did wait for the colleague

    ASSERT_EQ(watcher.boxes().size(), 1u);
    // The server's words for a row it could not get within the time-out.
    EXPECT_EQ(boxTexts()[0].rfind("deadlock\r\nupdate conflicts with concurrent update\r\n", 0), 0u) << boxTexts()[0];
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "2 of 3");
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Brandt");
    EXPECT_FALSE(running());

    colleague.IBTransaction1()->Rollback();
    exitProgram();
    EXPECT_EQ(db.committedImage(1), reencode(first));
    EXPECT_EQ(db.committedImage(2), locked);
    EXPECT_EQ(db.committedImage(3), last);
}

// The colleague cancels within the program's own wait: the run writes that
// row and the next, and shows nothing.
TEST_F(LockedRow, RunGoesOnWhenTheColleagueCancelsWithinTheWait)
{
    connect();
    runWhileHeld(HolderEnds::RollsBack);
    ASSERT_NE(colleagueEnded, Clock::time_point{}) << "the run never waited on the row";

    EXPECT_TRUE(watcher.boxes().empty()) << boxTexts().front();
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "3 of 3");
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Cramer");
    EXPECT_GE(runEnded, colleagueEnded); // the row was written after the colleague let go

    exitProgram();
    EXPECT_EQ(db.committedImage(1), reencode(first));
    EXPECT_EQ(db.committedImage(2), reencode(locked));
    EXPECT_EQ(db.committedImage(3), reencode(last));
}

// The colleague saves: the run stops at that row as soon as they do, not when
// the wait is over, with the server's update conflict. The run's transaction
// still sees the row as it was before the save, so Run stops there again at
// once; the colleague's save is kept.
TEST_F(LockedRow, RunStopsAtOnceWhenTheColleagueSavesAndSoDoesTheNextRun)
{
    connect();
    runWhileHeld(HolderEnds::Commits);
    ASSERT_NE(colleagueEnded, Clock::time_point{}) << "the run never waited on the row";
    EXPECT_LT(runEnded - colleagueEnded, std::chrono::seconds(kLockTimeoutSeconds / 3));

    const std::string conflict = "update conflicts with concurrent update\r\nconcurrent transaction number is ";
    ASSERT_EQ(watcher.boxes().size(), 1u);
    EXPECT_NE(boxTexts()[0].find(conflict), std::string::npos) << boxTexts()[0];
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "2 of 3");
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Brandt");

    const auto again = Clock::now();
    run();
    EXPECT_LT(Clock::now() - again, std::chrono::seconds(kLockTimeoutSeconds / 3));
    ASSERT_EQ(watcher.boxes().size(), 2u);
    EXPECT_EQ(boxTexts()[1], boxTexts()[0]);
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "2 of 3");

    exitProgram();
    EXPECT_EQ(db.committedImage(1), reencode(first));
    EXPECT_EQ(db.committedImage(2), locked);
    EXPECT_EQ(db.committedImage(3), last);
}

// dwindle-check --rehearse writes on a transaction that waits on no lock:
// the server answers at once that another connection holds the row. The
// report says so, not as a refusal, with how long the window waits there;
// the window's run, with its own lock time-out, then waits there about that
// long and stops with the server's words that the report quoted.
TEST_F(LockedRow, TheRehearsalTellsTheHeldRowAsTheWindowMeetsIt)
{
    db.writeSettings(settings.path());
    const CheckResult rehearsal = runCheckProgram({"--settings", settings.file("paxtor.ini"), "--rehearse"});
    EXPECT_EQ(rehearsal.exitCode, 1) << rehearsal.out << rehearsal.err;
    const std::string runNow = lineStarting(rehearsal.out, "run now");
    EXPECT_EQ(runNow, "run now   stops at row 2 of 3 (Brandt, Bert), the window at 2 of 3, at its write: another "
                      "connection holds this row (a change not yet saved or cancelled): the window would wait about " +
                          std::to_string(kLockTimeoutSeconds) + " s for it, then stop")
        << rehearsal.out;
    // The server's words, on one line; the window's box shows them.
    const std::string lead = "\n          (the server: ";
    const std::size_t at = rehearsal.out.find(lead + "deadlock / update conflicts with concurrent update / "
                                                     "concurrent transaction number is ");
    ASSERT_NE(at, std::string::npos) << rehearsal.out;
    const std::size_t end = rehearsal.out.find(")\n", at);
    const std::string message = rehearsal.out.substr(at + lead.size(), end - at - lead.size());
    EXPECT_TRUE(contains(rehearsal.out, "\n          ask whoever has it open to save or cancel, then check again (the "
                                        "site guide, \"A row that another user holds\")\n"))
        << rehearsal.out;
    EXPECT_EQ(lineStarting(rehearsal.out, "fixed"), "fixed     once the held row is let go: writes 3, keeps 0, passes "
                                                    "over 0")
        << rehearsal.out;

    connect();
    runWhileHeld(HolderEnds::Never);
    EXPECT_GE(waited, std::chrono::seconds(kLockTimeoutSeconds - 1));
    ASSERT_EQ(watcher.boxes().size(), 1u);
    std::string box = boxTexts()[0];
    for (std::size_t crlf; (crlf = box.find("\r\n")) != std::string::npos;)
        box.replace(crlf, 2, " / ");
    EXPECT_EQ(box, message);
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "2 of 3");

    colleague.IBTransaction1()->Rollback();
    exitProgram();
}

// The program's own transaction as the server sees it: one snapshot,
// read-write, waiting at most 15 seconds on a locked row.
TEST_F(LockedRow, ProgramsTransactionIsOneSnapshotThatWaitsFifteenSeconds)
{
    colleague.IBTransaction1()->Rollback();
    connect();
    run();
    ASSERT_TRUE(watcher.boxes().empty()) << boxTexts().front();
    const auto transactions =
        db.select("select t.mon$isolation_mode as C0, t.mon$read_only as C1, t.mon$lock_timeout as C2 "
                  "from mon$transactions t join mon$attachments a on a.mon$attachment_id = t.mon$attachment_id "
                  "where a.mon$user = 'PHOTOKEEPER'");
    ASSERT_EQ(transactions.size(), 1u);
    EXPECT_EQ(transactions[0][0], "1"); // concurrency: one snapshot
    EXPECT_EQ(transactions[0][1], "0"); // read-write
    EXPECT_EQ(transactions[0][2], "15");
}

} // namespace
} // namespace dwindle::test
