// A portrait row that another user's open transaction has changed (an HR
// clerk's form, not yet saved): Run waits for it only as long as the
// transaction's lock time-out, then stops at that row like at any database
// failure. What was written before stays and is committed at the end.

#include "RunFixture.h"
#include "Watchdog.h"

#include <chrono>

namespace dwindle::test {
namespace {

class LockedRow : public RunFixture {};

TEST_F(LockedRow, RunStopsThereAfterTheLockTimeoutAndEarlierWritesAreCommitted)
{
    const Bytes first = portrait(21);
    const Bytes locked = portrait(22);
    const Bytes last = portrait(23);
    for (const Bytes* b : {&first, &locked, &last})
        ASSERT_GT(b->size(), 50000u);
    db.addPortrait(1, "Anna", "Adler", 1, first);
    db.addPortrait(2, "Bert", "Brandt", 2, locked);
    db.addPortrait(3, "Cora", "Cramer", 3, last);

    // The colleague: changes the second picture's row and keeps the change open.
    ConnectedStore colleague(db);
    TIBQuery edit("qryEdit", colleague.dbPaxtor(), colleague.IBTransaction1(),
                  {"update images set imagetype = imagetype where imageid = 2"});
    edit.ExecSQL();

    connect();
    const auto start = std::chrono::steady_clock::now();
    {
        // A run still blocked long after the time-out fails the test rather
        // than holding the suite.
        const Watchdog watchdog("Run on a row locked by another transaction",
                                std::chrono::seconds(kLockTimeoutSeconds * 4));
        run();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(kLockTimeoutSeconds - 1)); // it did wait for the colleague

    ASSERT_EQ(watcher.boxes().size(), 1u);
    // The server's words for a row it could not get within the time-out.
    EXPECT_EQ(boxTexts()[0].rfind("deadlock\r\nupdate conflicts with concurrent update\r\n", 0), 0u) << boxTexts()[0];
    EXPECT_EQ(caption(form->lblProgress), "2 of 3");
    EXPECT_EQ(caption(form->lblLastName), "Brandt");
    EXPECT_FALSE(running());

    colleague.IBTransaction1()->Rollback();
    exitProgram();
    EXPECT_EQ(db.committedImage(1), reencode(first));
    EXPECT_EQ(db.committedImage(2), locked);
    EXPECT_EQ(db.committedImage(3), last);
}

} // namespace
} // namespace dwindle::test
