#pragma once
// The transaction of the database components (IBDatabase.h).

#include <exception>
#include <memory>
#include <string>

namespace dwindle {

class TIBDatabase;
struct TransactionState;

// How long the program's updates wait for a row that another transaction has
// changed and not yet committed, before they fail with the server's lock
// time-out.
inline constexpr int kLockTimeoutSeconds = 15;

// The connection's one transaction: read-write, one snapshot, waiting a
// bounded time (kLockTimeoutSeconds unless told otherwise) on rows locked by
// others. Started by the first statement that needs it; never ended by a
// command. Ending it releases the statements prepared in it. Releasing it
// while active commits it (rolling back when the commit fails) without
// reporting; EndAtRelease does the same and hands back the commit's failure.
class TIBTransaction {
public:
    // The connection's transaction from now until it is released: its
    // statements run in it. The connection must outlive it and have no other
    // (EIBClientError otherwise).
    explicit TIBTransaction(TIBDatabase& database, std::string name = "IBTransaction1");
    ~TIBTransaction();
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    const std::string& Name() const noexcept;
    bool Active() const noexcept;
    void StartTransaction();
    void Commit();
    void Rollback();
    // Ends an active transaction as releasing it does: its statements are
    // closed and released, then it is committed, and rolled back when the
    // commit fails. Returns the commit's failure, or null. Never throws.
    std::exception_ptr EndAtRelease() noexcept;
    // The longest wait on a locked row, in seconds (1 to 255; 0: no wait,
    // a locked row fails at once), for the transactions started from now on.
    int LockTimeout() const noexcept;
    void SetLockTimeout(int seconds);
    // A read-only transaction (for the transactions started from now on):
    // the same one snapshot, but it writes nothing and locks nothing, so it
    // never waits on another user's rows nor makes them wait.
    bool ReadOnly() const noexcept;
    void SetReadOnly(bool value) noexcept;

private:
    friend struct StateAccess; // the layer's own way to the state (internal/StateAccess.h)
    std::unique_ptr<TransactionState> state_;
};

} // namespace dwindle
