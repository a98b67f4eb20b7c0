/*
 * Builds the values that ExactValue.h describes and gives each one a comparison key. The
 * constructor derives the key from the type and the bytes, and equality and hashing read only that
 * key. Text types are keyed by their bytes without trailing blanks, numbers by their decimal text,
 * and any other type by its type code and raw bytes. NULL keeps the default key, so all NULLs are
 * equal whatever their type. The factory functions lay out INTEGER and VARCHAR buffers the way the
 * client library lays out column data, and typeName renders a type for reports.
 */
#include "ExactValue.h"

#include "CharacterSets.h"

#include <ibase.h>

#include <cstring>

namespace dwindle {

namespace {

// Firebird 4's types, which its client library describes and Firebird 3's
// header does not name.
constexpr int kSqlTimestampTz = 32754;
constexpr int kSqlTimeTz = 32756;
constexpr int kSqlDec16 = 32760;
constexpr int kSqlDec34 = 32762;
constexpr int kSqlInt128 = 32752;

bool isTextType(int sqlType) noexcept
{
    return sqlType == SQL_TEXT || sqlType == SQL_VARYING;
}

bool isExactNumber(int sqlType) noexcept
{
    return sqlType == SQL_SHORT || sqlType == SQL_LONG || sqlType == SQL_INT64;
}

// The characters of a CHAR or VARCHAR column of sqlLength bytes.
int characters(const ExactValue::Type& type)
{
    // The low byte of the subtype is looked up as a character set. An unknown set, or one of a
    // single byte per character, divides by 1. For example, a column of 40 bytes in a set of 4
    // bytes per character gives 10.
    const CharacterSet* set = findCharacterSet(type.sqlSubtype & 0xFF);
    const int perCharacter = set && set->bytesPerCharacter > 1 ? set->bytesPerCharacter : 1;
    return type.sqlLength / perCharacter;
}

} // namespace

ExactValue::ExactValue(Type type, std::string data, bool null, std::string text)
    : type_(type), data_(std::move(data)), null_(null)
{
    // NULL returns before anything is assigned, so the text argument is dropped and the defaults
    // "NULL" and "null" stay.
    if (null_)
        return;
    text_ = std::move(text);
    if (isTextType(type_.sqlType)) {
        // The value's bytes: a VARCHAR's after its length, a CHAR's whole
        // buffer; either without the blanks at its end, which the server's
        // comparison does not see.
        std::string_view bytes(data_);
        if (type_.sqlType == SQL_VARYING) {
            // The length is copied rather than read in place, so an unaligned buffer is not a
            // problem. substr then keeps at most the bytes that follow it.
            ISC_USHORT length = 0;
            if (bytes.size() >= sizeof length)
                std::memcpy(&length, bytes.data(), sizeof length);
            bytes = bytes.substr(sizeof length, length);
        }
        while (!bytes.empty() && bytes.back() == ' ')
            bytes.remove_suffix(1);
        // The "t" prefix keeps text apart from numbers: the text '1' gives "t1", while the number
        // 1 gives "n1", so they are not equal.
        key_ = "t" + std::string(bytes);
    } else if (isExactNumber(type_.sqlType) || type_.sqlType == SQL_FLOAT || type_.sqlType == SQL_DOUBLE) {
        // Numbers are keyed by their decimal text, so a SMALLINT 1 and a BIGINT 1 both give "n1"
        // and compare equal.
        key_ = "n" + text_;
    } else {
        // The type code is part of the key, so the same bytes in two types stay distinct.
        key_ = "r" + std::to_string(type_.sqlType) + ":" + data_;
    }
}

ExactValue ExactValue::integer(std::int32_t value)
{
    // The value is stored in native byte order with sqlLength 4 and scale 0, as the client reads
    // an SQL_LONG.
    const ISC_LONG v = value;
    std::string data(sizeof v, '\0');
    std::memcpy(data.data(), &v, sizeof v);
    return ExactValue(Type{SQL_LONG, 0, 0, sizeof v}, std::move(data), false, std::to_string(value));
}

ExactValue ExactValue::varchar(const std::string& bytes)
{
    // The two-byte length comes first, then the bytes. sqlLength is the byte count, so
    // characters() reads it as that many characters.
    const auto length = static_cast<ISC_USHORT>(bytes.size());
    std::string data(sizeof length, '\0');
    std::memcpy(data.data(), &length, sizeof length);
    data += bytes;
    return ExactValue(Type{SQL_VARYING, 0, 0, static_cast<int>(length)}, std::move(data), false, bytes);
}

bool ExactValue::isText() const noexcept
{
    return isTextType(type_.sqlType);
}

std::string ExactValue::quoted() const
{
    // NULL stays the unquoted word NULL, and numbers stay bare.
    if (null_ || !isText())
        return text_;
    std::string text = "'";
    // Each quote is doubled as SQL writes it, so O'Brien becomes 'O''Brien'.
    for (const char c : text_)
        text += c == '\'' ? std::string("''") : std::string(1, c);
    return text + "'";
}

std::string ExactValue::typeName() const
{
    // The scale is stored negative. A sqlScale of -2 gives "NUMERIC with 2 decimals", while a zero
    // scale keeps the plain name.
    const int scale = -type_.sqlScale;
    auto exact = [&](const char* name) {
        return scale > 0 ? std::string("NUMERIC with ") + std::to_string(scale) + " decimals" : std::string(name);
    };
    switch (type_.sqlType) {
    case SQL_SHORT:
        return exact("SMALLINT");
    case SQL_LONG:
        return exact("INTEGER");
    case SQL_INT64:
        return exact("BIGINT");
    case kSqlInt128:
        return exact("INT128");
    case SQL_TEXT:
        return "CHAR(" + std::to_string(characters(type_)) + ")";
    case SQL_VARYING:
        return "VARCHAR(" + std::to_string(characters(type_)) + ")";
    case SQL_FLOAT:
        return "FLOAT";
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return "DOUBLE PRECISION";
    case SQL_TIMESTAMP:
        return "TIMESTAMP";
    case SQL_TYPE_DATE:
        return "DATE";
    case SQL_TYPE_TIME:
        return "TIME";
    case kSqlTimestampTz:
        return "TIMESTAMP WITH TIME ZONE";
    case kSqlTimeTz:
        return "TIME WITH TIME ZONE";
    case kSqlDec16:
    case kSqlDec34:
        return "DECFLOAT";
    case SQL_BOOLEAN:
        return "BOOLEAN";
    case SQL_BLOB:
        return "BLOB";
    // Any other code is named by its number, so that a report can still mention it.
    default:
        return "a type of code " + std::to_string(type_.sqlType);
    }
}

} // namespace dwindle
