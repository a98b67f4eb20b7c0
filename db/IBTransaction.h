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

// The one transaction: read-write, one snapshot, waiting a bounded time
// (kLockTimeoutSeconds unless told otherwise) on rows locked by others.
// Started by the first statement that needs it; never ended by a command.
// Releasing it while active commits it (rolling back when the commit fails)
// without reporting; EndAtRelease does the same and hands back the commit's
// failure.
class TIBTransaction {
public:
    // Does not take ownership of the connection; either may be released first.
    explicit TIBTransaction(TIBDatabase* defaultDatabase, std::string name = "IBTransaction1");
    ~TIBTransaction();
    const std::string& Name() const noexcept;
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    bool Active() const noexcept;
    void StartTransaction();
    void Commit();
    void Rollback();
    // Ends an active transaction as releasing it does: its statements are
    // closed and released, then it is committed, and rolled back when the
    // commit fails. Returns the commit's failure, or null. Never throws.
    std::exception_ptr EndAtRelease() noexcept;
    TIBDatabase* DefaultDatabase() const noexcept;
    void SetDefaultDatabase(TIBDatabase* database);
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
    friend struct IBAccess;
    friend class TIBQuery;
    friend struct QueryState; // a statement without a transaction of its own uses the connection's
    TransactionState& impl() noexcept { return *impl_; }
    std::unique_ptr<TransactionState> impl_; // the layer's own (internal/TransactionState.h)
};

} // namespace dwindle
