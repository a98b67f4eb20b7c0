#pragma once
// The connection's state (TIBDatabase), shared by the components' source
// files.

#include "FbClient.h"
#include "FbHandles.h"

#include <string>
#include <vector>

namespace dwindle {

struct TransactionState;

struct DatabaseState {
    std::string name;
    const FbClient* client = nullptr;
    std::string databaseName;
    std::vector<std::string> params;
    int sqlDialect = 3;
    AttachmentHandle attachment;
    // The connection's one transaction while its component lives (set and
    // cleared by it); its statements run in it.
    TransactionState* transaction = nullptr;

    bool connected() const noexcept { return static_cast<bool>(attachment); }
    // EIBClientError "Cannot perform operation -- DB is not open".
    void requireOpen() const;
    // Ends the active transaction (commit, rollback when that fails) with its
    // statements, then detaches; the client forgets every other statement of
    // the attachment. report: a failure is thrown after the connection is
    // closed; otherwise nothing is reported.
    void close(bool report);
};

} // namespace dwindle
