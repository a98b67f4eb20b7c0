#pragma once
// The one way from a database component to its state: the connection's
// (DatabaseState.h), the transaction's (TransactionState.h) and a
// statement's (QueryState.h). The components befriend it and have no public
// way to their state; the layer's own files use it where one component meets
// another's state, and the layer's tests where they look at what a component
// holds (a statement's handle, a column as the server describes it, the
// attachment and the transaction for a call of the client library's own).
// Each component's file defines its own accessor, so that this header needs
// none of the components' headers.

namespace dwindle {

class TIBDatabase;
class TIBTransaction;
class TIBQuery;
struct DatabaseState;
struct TransactionState;
struct QueryState;

struct StateAccess {
    static DatabaseState& of(TIBDatabase& database) noexcept;          // IBDatabase.cpp
    static TransactionState& of(TIBTransaction& transaction) noexcept; // IBTransaction.cpp
    static QueryState& of(TIBQuery& query) noexcept;                   // IBQuery.cpp
};

} // namespace dwindle
