#pragma once
// A column's value exactly as the server sent it: the type that the server
// described for the column, and the bytes of the value in that type. Bound
// back as a parameter (TParam::SetAsExactValue), it reaches the server as the
// same value of the same type, so that a statement that looks a row up by it
// finds the row that it was read from. A picture id read as a number and
// bound back as one would find another row where the ids are text: '01' and
// '1' both read as 1, and 1 binds as the text '1'.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace dwindle {

class ExactValue {
public:
    // The type as the client library describes a column (an XSQLVAR's
    // sqltype without its nullable bit, sqlsubtype, sqlscale, sqllen).
    struct Type {
        int sqlType = 0;
        int sqlSubtype = 0;
        int sqlScale = 0;
        int sqlLength = 0;
    };

    // NULL, of no type.
    ExactValue() = default;
    // A value as read: its type, the client's buffer for it (sqlLength bytes;
    // for a VARCHAR the two bytes of its length first), NULL or not, and its
    // text as a person reads it (already decoded to UTF-8).
    ExactValue(Type type, std::string data, bool null, std::string text);
    // A 32-bit INTEGER, as a person types a number.
    static ExactValue integer(std::int32_t value);
    // A VARCHAR of these bytes, in no character set of its own (the server
    // takes the bytes as the column's), as a person types a text.
    static ExactValue varchar(const std::string& bytes);

    bool isNull() const noexcept { return null_; }
    const Type& type() const noexcept { return type_; }
    const std::string& data() const noexcept { return data_; }

    // The value for a person to read: a number in decimal ("4294967297",
    // "-1.50"), text as its characters ("01", " 3"; a CHAR value without the
    // blanks that pad it to its width); "NULL" for NULL.
    const std::string& text() const noexcept { return text_; }
    // The same, text in single quotes ('01', ' 3') so that its blanks show:
    // as a report names an id.
    std::string quoted() const;
    // Text, as opposed to a number or another type.
    bool isText() const noexcept;
    // The type as SQL writes it: "INTEGER", "BIGINT", "VARCHAR(10)",
    // "CHAR(6)", "NUMERIC with 2 decimals", ...
    std::string typeName() const;

    // Two values are the same when the server compares them as equal in the
    // ways that a key can differ: numbers by their value, text by its bytes
    // without the blanks at its end (the server pads the shorter text with
    // blanks before it compares); other types byte for byte.
    friend bool operator==(const ExactValue& a, const ExactValue& b) noexcept { return a.key_ == b.key_; }
    std::size_t hash() const noexcept { return std::hash<std::string>{}(key_); }

private:
    Type type_;
    std::string data_;
    bool null_ = true;
    std::string text_ = "NULL";
    std::string key_ = "null";
};

struct ExactValueHash {
    std::size_t operator()(const ExactValue& value) const noexcept { return value.hash(); }
};

// The IMAGEID of a picture: what the listing read, carried to the update
// unchanged.
using PictureId = ExactValue;
using PictureIds = std::unordered_set<PictureId, ExactValueHash>;

} // namespace dwindle
