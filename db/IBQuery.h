#pragma once
// The statements of the database components (IBDatabase.h), with the columns
// of their current row and their input parameters.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dwindle {

class TStream;
class TIBDatabase;
class TIBTransaction;
struct QueryState;

// A column of the current row.
class TField {
public:
    virtual ~TField() = default;
    virtual const std::string& FieldName() const noexcept = 0;
    virtual bool IsNull() const = 0;
    // As stored, no trimming: a CHAR(n) column gives its n characters, the
    // padding blanks included (CharacterSets.h, fixedTextValue). NULL gives "".
    virtual std::string AsString() const = 0;
    // The text for a person to read, as UTF-8: a text column decoded by the
    // character set that the server describes for it (CharacterSets.h),
    // anything else as AsString gives it. NULL gives "". Comparisons of stored
    // values (a picture's type) use AsString.
    virtual std::string AsUtf8String() const = 0;
    virtual std::int32_t AsInteger() const = 0;   // NULL gives 0
    // A blob column: its whole content written at the stream's position.
    virtual void SaveToStream(TStream& stream) const = 0;
};

// An input parameter of a statement.
class TParam {
public:
    virtual ~TParam() = default;
    virtual const std::string& Name() const noexcept = 0;
    virtual void SetAsInteger(std::int32_t value) = 0;
    // The stream's whole content from its first byte becomes the value; the
    // stream is left at its end.
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SetAsString(const std::string& value) = 0;
    // The value becomes NULL.
    virtual void Clear() = 0;
};

// A fixed SQL statement over the connection and its transaction. Parameters
// are written ":NAME" in the text and bound by position. Rows are fetched one
// at a time; only the current row (and its picture, once asked for) is held.
class TIBQuery {
public:
    // Takes ownership of neither; a null transaction means the connection's
    // DefaultTransaction. Either may be set later (the window creates the
    // listing before the transaction) and either may be released first.
    TIBQuery(std::string name, TIBDatabase* database, TIBTransaction* transaction, std::vector<std::string> sql);
    ~TIBQuery();
    TIBQuery(const TIBQuery&) = delete;
    TIBQuery& operator=(const TIBQuery&) = delete;

    const std::string& Name() const noexcept;
    const std::vector<std::string>& SQL() const noexcept;
    TIBDatabase* Database() const noexcept;
    void SetDatabase(TIBDatabase* database);
    TIBTransaction* Transaction() const noexcept;
    void SetTransaction(TIBTransaction* transaction);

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
    friend struct IBAccess;
    QueryState& impl() noexcept { return *impl_; }
    std::unique_ptr<QueryState> impl_; // the layer's own (internal/QueryState.h)
};

} // namespace dwindle
