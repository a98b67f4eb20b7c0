#pragma once
// The connection's state (TIBDatabase), shared by the components' source
// files; ComponentLinks.h says who knows whom.

#include "FbClient.h"
#include "FbHandles.h"

#include <string>
#include <vector>

namespace dwindle {

class TIBDatabase;
class TIBTransaction;
struct TransactionState;
struct QueryState;

struct DatabaseState {
    TIBDatabase* owner = nullptr;
    std::string name;
    const FbClient* client = nullptr;
    std::string databaseName;
    std::vector<std::string> params;
    int sqlDialect = 3;
    TIBTransaction* defaultTransaction = nullptr;
    AttachmentHandle attachment;
    std::vector<TransactionState*> transactions; // those whose default database this is
    std::vector<QueryState*> queries;            // those whose database this is

    bool connected() const noexcept { return static_cast<bool>(attachment); }
    // EIBClientError "Cannot perform operation -- DB is not open".
    void requireOpen() const;
    // Ends every active transaction (commit, rollback when that fails) with its
    // statements, then detaches. report: a failure is thrown after the
    // connection is closed; otherwise nothing is reported.
    void close(bool report);
};

} // namespace dwindle
