#pragma once
// The columns of a statement's current row (TIBQuery, IBQuery.h).

#include "ExactValue.h"
#include "core/Stream.h"

#include <cstdint>
#include <string>

namespace dwindle {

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
    // The value exactly as the server sent it, of the column's own type, to
    // be bound back unchanged (ExactValue.h); its text as AsUtf8String gives
    // it, a CHAR value without its padding.
    ExactValue AsExactValue() const;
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

} // namespace dwindle
