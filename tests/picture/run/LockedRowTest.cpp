// A portrait row that another user's open transaction has changed (an HR
// clerk's form, not yet saved): Run waits for it only as long as the
// transaction's lock time-out, then stops at that row like at any database
// failure. What was written before stays and is committed at the end.

#include "RunFixture.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace dwindle::test {
namespace {

// Ends the test process when the run is still blocked long after the lock
// time-out: a hang must show as a failure, not as a stuck suite.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return stopped_; })) {
                  std::fprintf(stderr, "the run is still waiting on the locked row after %lld s\n",
                               static_cast<long long>(limit.count()));
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool stopped_ = false;
    std::thread thread_;
};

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
        const Watchdog watchdog(std::chrono::seconds(kLockTimeoutSeconds * 4));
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
