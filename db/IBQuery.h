#pragma once
// The statements of the database components (IBDatabase.h), with the columns
// of their current row and their input parameters.

#include "core/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dwindle {

class TIBDatabase;
struct QueryState;

// A column of the current row: reads the row's buffer; a blob's bytes are
// read from the server on first demand and kept only while the row is
// current.
class TField {
public:
    TField(QueryState& query, int index, std::string name);
    const std::string& FieldName() const noexcept { return name_; }
    bool IsNull() const;
    // As stored, no trimming: a CHAR(n) column gives its n characters, the
    // padding blanks included (CharacterSets.h, fixedTextValue). NULL gives "".
    std::string AsString() const;
    // The text for a person to read, as UTF-8: a text column decoded by the
    // character set that the server describes for it (CharacterSets.h),
    // anything else as AsString gives it. NULL gives "". Comparisons of stored
    // values (a picture's type) use AsString.
    std::string AsUtf8String() const;
    std::int32_t AsInteger() const; // NULL gives 0
    // A blob column: its whole content written at the stream's position.
    void SaveToStream(TStream& stream) const;

    // Drops the picture read for the row that was current.
    void ForgetPicture() noexcept;

private:
    const SharedBytes& picture() const;

    QueryState& query_;
    int index_;
    std::string name_;
    mutable bool pictureRead_ = false;
    mutable SharedBytes picture_; // shared, not copied, with the streams it is saved to
};

// An input parameter of a statement: its value is kept here and bound at
// every marker of its name when the statement executes.
class TParam {
public:
    enum class Kind { Null, Integer, Text, Blob };

    explicit TParam(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const noexcept { return name_; }
    void SetAsInteger(std::int32_t value);
    // The stream's whole content from its first byte becomes the value; the
    // stream is left at its end.
    void LoadFromStream(TStream& stream);
    void SetAsString(const std::string& value);
    // The value becomes NULL.
    void Clear();

    Kind kind() const noexcept { return kind_; }
    std::int32_t integer() const noexcept { return integer_; }
    const SharedBytes& bytes() const noexcept { return bytes_; } // blob content or text

private:
    std::string name_;
    Kind kind_ = Kind::Null;
    std::int32_t integer_ = 0;
    SharedBytes bytes_; // a memory stream's content is shared, not copied
};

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

    // The layer's own state (internal/QueryState.h), for its other components
    // and its tests; opaque elsewhere.
    QueryState& state() noexcept { return *state_; }

private:
    std::unique_ptr<QueryState> state_;
};

} // namespace dwindle
