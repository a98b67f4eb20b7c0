#include "IBTransaction.h"

#include "IBDatabase.h"
#include "core/Exceptions.h"
#include "db/internal/DatabaseState.h"
#include "db/internal/FbStatus.h"
#include "db/internal/QueryState.h"
#include "db/internal/StateAccess.h"
#include "db/internal/TransactionState.h"

namespace dwindle {

TransactionState& StateAccess::of(TIBTransaction& transaction) noexcept
{
    return *transaction.state_;
}

namespace {

// Read-write (or read-only when asked), one snapshot for the whole transaction, waiting on rows that
// other transactions hold: the server's defaults, asked for explicitly. The
// wait is bounded: a colleague's form that saves a portrait row commits
// within seconds, but one left open on it would otherwise freeze the window
// until the program is killed, losing the whole run. After the bound the
// update fails with the server's lock time-out, like any database failure.
constexpr int kLongestLockTimeout = 255; // one byte in the parameter buffer
static_assert(kLockTimeoutSeconds > 0 && kLockTimeoutSeconds <= kLongestLockTimeout);

struct TransactionParameters {
    char bytes[7];
    int length;
};

// A lock time-out of 0 asks for no wait at all: a row that another
// transaction holds fails the update at once.
TransactionParameters transactionParameters(int lockTimeout, bool readOnly) noexcept
{
    const char access = static_cast<char>(readOnly ? isc_tpb_read : isc_tpb_write);
    if (lockTimeout == 0)
        return {{isc_tpb_version3, access, isc_tpb_concurrency, isc_tpb_nowait}, 4};
    return {{isc_tpb_version3, access, isc_tpb_concurrency, isc_tpb_wait, isc_tpb_lock_timeout, 1,
             static_cast<char>(static_cast<unsigned char>(lockTimeout))},
            7};
}

// isc_start_multiple's description of one attachment (the client's TEB).
struct TransactionElement {
    isc_db_handle* database;
    int parametersLength;
    const char* parameters;
};

} // namespace

void startTransaction(const FbClient& client, isc_db_handle* database, const char* parameters, int length,
                      TransactionHandle& handle)
{
    TransactionElement element{database, length, parameters};
    ISC_STATUS_ARRAY status{};
    client.isc_start_multiple(status, handle.get(), 1, &element);
    if (failed(status)) {
        handle.forget(); // a failed start leaves no handle
        raiseStatus(client, status);
    }
}

TransactionState::TransactionState(DatabaseState& db, std::string transactionName)
    : database(db), name(std::move(transactionName)), lockTimeout(kLockTimeoutSeconds)
{
    handle.setClient(*db.client);
}

void TransactionState::start()
{
    if (active())
        throw EIBClientError("Transaction is active");
    database.requireOpen();
    const TransactionParameters parameters = transactionParameters(lockTimeout, readOnly);
    startTransaction(*database.client, database.attachment.get(), parameters.bytes, parameters.length, handle);
}

void TransactionState::releaseStatements() noexcept
{
    // Each statement takes itself out of the list as it is released.
    while (!prepared.empty())
        prepared.back()->releaseStatement();
}

void TransactionState::end(TransactionEnd how)
{
    if (!active())
        throw EIBClientError("Transaction is not active");
    releaseStatements();
    ISC_STATUS_ARRAY status{};
    if (how == TransactionEnd::Commit)
        database.client->isc_commit_transaction(status, handle.get());
    else
        database.client->isc_rollback_transaction(status, handle.get());
    check(*database.client, status);
    handle.forget(); // the client has released it
}

std::exception_ptr TransactionState::endQuietly() noexcept
{
    if (!active())
        return {};
    std::exception_ptr failure;
    try {
        end(TransactionEnd::Commit);
        return {};
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        end(TransactionEnd::Rollback);
    } catch (...) {
    }
    handle.reset();
    return failure;
}

TIBTransaction::TIBTransaction(TIBDatabase& database, std::string name)
{
    DatabaseState& db = StateAccess::of(database);
    if (db.transaction)
        throw EIBClientError("The connection " + db.name + " has a transaction already: " + db.transaction->name);
    state_ = std::make_unique<TransactionState>(db, std::move(name));
    db.transaction = state_.get();
}

TIBTransaction::~TIBTransaction()
{
    TransactionState& t = *state_;
    t.endQuietly(); // releasing an active transaction commits it, reporting nothing
    t.releaseStatements();
    t.database.transaction = nullptr;
}

const std::string& TIBTransaction::Name() const noexcept
{
    return state_->name;
}
bool TIBTransaction::Active() const noexcept
{
    return state_->active();
}
void TIBTransaction::StartTransaction()
{
    state_->start();
}
void TIBTransaction::Commit()
{
    state_->end(TransactionEnd::Commit);
}
void TIBTransaction::Rollback()
{
    state_->end(TransactionEnd::Rollback);
}
std::exception_ptr TIBTransaction::EndAtRelease() noexcept
{
    return state_->endQuietly();
}
int TIBTransaction::LockTimeout() const noexcept
{
    return state_->lockTimeout;
}
bool TIBTransaction::ReadOnly() const noexcept
{
    return state_->readOnly;
}
void TIBTransaction::SetReadOnly(bool value) noexcept
{
    state_->readOnly = value;
}

void TIBTransaction::SetLockTimeout(int seconds)
{
    if (seconds < 0 || seconds > kLongestLockTimeout)
        throw EIBClientError("Lock time-out out of range: " + std::to_string(seconds));
    state_->lockTimeout = seconds;
}

} // namespace dwindle
