#pragma once
// The statement's state (TIBQuery), shared by the components' source files:
// IBQuery.cpp prepares, executes and fetches; TField.cpp reads the columns
// of the current row; TParam.cpp keeps the parameters and binds them.

#include "FbClient.h"
#include "FbHandles.h"
#include "Sqlda.h"

#include <string>
#include <vector>

namespace dwindle {

struct DatabaseState;
struct TransactionState;
// The statement's columns and parameters, complete where their files and
// IBQuery.cpp use them; the state holds them without knowing them here.
class TField;
class TParam;

struct QueryState {
    QueryState(DatabaseState& db, std::string queryName, std::vector<std::string> lines);
    ~QueryState();

    DatabaseState& database;
    std::string name;
    std::vector<std::string> sql;
    std::string sqlText;                  // lines joined, markers rewritten to "?"
    std::vector<std::string> markerNames; // parameter name of each "?", in order

    // Parameters, one per distinct name, kept across transactions.
    std::vector<TParam> params;

    // Prepared state, for the life of one transaction.
    TransactionState* preparedIn = nullptr;
    StatementHandle statement; // never moved: the client remembers its address
    int statementType = 0;
    Sqlda out; // the current row: rows are fetched one at a time into it
    Sqlda in;
    std::vector<TField> fields;

    // Cursor state.
    bool cursorOpen = false;
    bool active = false;
    bool eof = true;
    bool hasRow = false;
    bool cursorNamed = false;
    bool largeBlobReads = false; // see TIBQuery::SetLargeBlobReads

    // The connection's transaction; EIBClientError when it has none.
    TransactionState& transaction();
    // Connection open, transaction started, statement prepared in it.
    void ready();
    void prepare(TransactionState& transaction);
    void fetch();
    void closeCursor() noexcept;
    void releaseStatement() noexcept;
    [[noreturn]] void fail(const std::string& what) const; // EDatabaseError "<name>: <what>"

    // In TField.cpp: one field per column that `out` describes; dropping the
    // pictures read for the current row.
    void makeFields();
    void forgetPictures() noexcept;
    // In TParam.cpp: the parameters' values put into `in` at their markers.
    void bindParameters();
};

} // namespace dwindle
