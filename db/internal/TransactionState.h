#pragma once
// The transaction's state (TIBTransaction), shared by the components' source
// files, and starting a transaction on one attachment.

#include "FbClient.h"
#include "FbHandles.h"

#include <exception>
#include <string>
#include <vector>

namespace dwindle {

struct DatabaseState;
struct QueryState;

enum class TransactionEnd { Commit, Rollback };

struct TransactionState {
    TransactionState(DatabaseState& db, std::string transactionName);

    DatabaseState& database;
    std::string name;
    TransactionHandle handle;
    int lockTimeout = 0;               // set by the transaction's constructor
    bool readOnly = false;             // writes nothing, locks nothing
    std::vector<QueryState*> prepared; // the statements prepared in the running transaction

    bool active() const noexcept { return static_cast<bool>(handle); }
    void start();
    // Closes and releases the statements prepared in this transaction, then
    // commits or rolls back; a failure is thrown and the transaction stays active.
    void end(TransactionEnd how);
    // What releasing an active transaction does: commit, rollback when the
    // commit fails, neither reported. Returns the commit's failure, if any.
    std::exception_ptr endQuietly() noexcept;
    void releaseStatements() noexcept;
};

// Starts a transaction on one attachment with these parameters (TPB).
void startTransaction(const FbClient& client, isc_db_handle* database, const char* parameters, int length,
                      TransactionHandle& handle);

} // namespace dwindle
