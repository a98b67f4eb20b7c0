#pragma once
// The statements of the database components (IBDatabase.h), with the columns
// of their current row (TField.h) and their input parameters (TParam.h).

#include "TField.h"
#include "TParam.h"

#include <memory>
#include <string>
#include <vector>

namespace dwindle {

class TIBDatabase;
struct QueryState;

// A fixed SQL statement over the connection, run in its transaction.
// Parameters are written ":NAME" in the text and bound by position. Rows are
// fetched one at a time; only the current row (and its picture, once asked
// for) is held.
class TIBQuery {
public:
    // The connection must outlive the statement. It may have no transaction
    // yet (the window makes its listing before its transaction); the
    // statement runs in the one the connection has when it is used.
    TIBQuery(std::string name, TIBDatabase& database, std::vector<std::string> sql);
    ~TIBQuery();
    TIBQuery(const TIBQuery&) = delete;
    TIBQuery& operator=(const TIBQuery&) = delete;

    const std::string& Name() const noexcept;
    const std::vector<std::string>& SQL() const noexcept;

    // Select statements: execute anew and stand on the first row (starting
    // the transaction when it is not active).
    void Open();
    void Close() noexcept;
    bool Active() const noexcept;
    bool Eof() const noexcept;
    // Moves to the next row; at the end sets Eof, and does nothing once set.
    void Next();
    // Case-insensitive; EDatabaseError "<name>: Field '<x>' not found".
    TField& FieldByName(const std::string& name);
    // On: the blobs of this statement's rows are read in pieces of up to
    // 64 KB instead of 16 KB, the same bytes in about half the round trips.
    // Off unless set; the window's statements leave it off.
    void SetLargeBlobReads(bool on) noexcept;

    // Other statements: execute once with the parameters bound.
    void ExecSQL();
    // Case-insensitive; EDatabaseError "<name>: Parameter '<x>' not found".
    TParam& ParamByName(const std::string& name);

private:
    friend struct StateAccess; // the layer's own way to the state (internal/StateAccess.h)
    std::unique_ptr<QueryState> state_;
};

} // namespace dwindle
