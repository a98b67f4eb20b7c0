/*
 * Turns the raw values that the server left in a query's output descriptor into the program's
 * types: text, UTF-8, 32-bit integers, exact values and stream contents. Each TField keeps only
 * its column index and name, and it reads the current row through the shared QueryState. A blob's
 * bytes are fetched from the server on first demand, through the transaction the statement was
 * prepared in. They are cached until forgetPictures clears every field. The file also builds a
 * query's field list from the descriptor's alias names.
 */
#include "TField.h"

#include "CharacterSets.h"
#include "core/Exceptions.h"
#include "core/Stream.h"
#include "db/internal/DatabaseState.h"
#include "db/internal/IBBlob.h"
#include "db/internal/QueryState.h"
#include "db/internal/TransactionState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace dwindle {

namespace {

// memcpy reads a T from bytes at any alignment without breaking aliasing rules.
template <typename T>
T load(const char* p) noexcept
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Ten to the n by repeated multiplication; an n of zero or less gives 1.
std::int64_t power10(int n) noexcept
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// An exact numeric with its scale as decimal text ("-123.45").
std::string scaledText(std::int64_t value, int scale)
{
    // A non-negative scale appends that many zeros: 12 at scale 2 gives "1200", while zero stays
    // "0".
    if (scale >= 0) {
        std::string text = std::to_string(value);
        if (value != 0)
            text.append(static_cast<std::size_t>(scale), '0');
        return text;
    }
    const int digits = -scale;
    const bool negative = value < 0;
    // Work on the magnitude as unsigned so the smallest value does not overflow.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string text = std::to_string(magnitude);
    // Zeros are padded in so that at least one digit precedes the point: 5 at scale -3 becomes
    // "0005", then "0.005"; -12345 at scale -2 gives "-123.45".
    if (text.size() <= static_cast<std::size_t>(digits))
        text.insert(0, static_cast<std::size_t>(digits) - text.size() + 1, '0');
    text.insert(text.size() - static_cast<std::size_t>(digits), 1, '.');
    return negative ? "-" + text : text;
}

} // namespace

TField::TField(QueryState& query, int index, std::string name) : query_(query), index_(index), name_(std::move(name)) {}

bool TField::IsNull() const
{
    // A field reads as NULL when the query has no current row, or when the server set its
    // indicator negative.
    return !query_.hasRow || *query_.out.var(index_).sqlind < 0;
}

void TField::ForgetPicture() noexcept
{
    picture_ = SharedBytes();
    pictureRead_ = false;
}

const SharedBytes& TField::picture() const
{
    // The blob id in the row buffer is followed only once per row; later calls return the cached
    // bytes. For that reason ForgetPicture must run when the row changes.
    if (!pictureRead_) {
        DatabaseState& db = query_.database;
        // The blob is read through the transaction the statement was prepared in, which must still
        // be active.
        if (!query_.preparedIn || !query_.preparedIn->active())
            query_.fail("Cannot read field '" + name_ + "' without an active transaction");
        const ISC_QUAD id = load<ISC_QUAD>(query_.out.var(index_).sqldata);
        // Queries flagged with largeBlobReads fetch in pieces of kLargeBlobPieceBytes instead of
        // kBlobPieceBytes.
        picture_ = readBlob(*db.client, db.attachment.get(), query_.preparedIn->handle.get(), id,
                            query_.largeBlobReads ? kLargeBlobPieceBytes : kBlobPieceBytes);
        pictureRead_ = true;
    }
    return picture_;
}

std::string TField::AsString() const
{
    if (IsNull())
        return {};
    const XSQLVAR& v = query_.out.var(index_);
    const char* data = v.sqldata;
    // The low bit of sqltype only marks nullability, so it is masked off before the type is
    // chosen.
    switch (v.sqltype & ~1) {
    case SQL_TEXT: // fixed width: its characters as stored, the padding blanks included
        return fixedTextValue(v.sqlsubtype & 0xFF, std::string_view(data, static_cast<std::size_t>(v.sqllen)));
    case SQL_VARYING:
        // A VARCHAR buffer holds its 2-byte length first, then that many bytes.
        return std::string(data + sizeof(ISC_USHORT), load<ISC_USHORT>(data));
    case SQL_SHORT:
        return scaledText(load<ISC_SHORT>(data), v.sqlscale);
    case SQL_LONG:
        return scaledText(load<ISC_LONG>(data), v.sqlscale);
    case SQL_INT64:
        return scaledText(load<ISC_INT64>(data), v.sqlscale);
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        // Both widths print as a double with up to 15 significant digits: 2.5 gives "2.5", 1e20
        // gives "1e+20".
        const double value = (v.sqltype & ~1) == SQL_FLOAT ? load<float>(data) : load<double>(data);
        char text[64];
        std::snprintf(text, sizeof text, "%.15g", value);
        return text;
    }
    case SQL_BOOLEAN:
        return load<FB_BOOLEAN>(data) ? "True" : "False";
    case SQL_BLOB: {
        // A blob's text is its raw bytes, read and cached by picture().
        const SharedBytes& bytes = picture();
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    default:
        query_.fail("Field '" + name_ + "' has a type that cannot be read as text");
    }
}

std::string TField::AsUtf8String() const
{
    if (IsNull())
        return {};
    const XSQLVAR& v = query_.out.var(index_);
    switch (v.sqltype & ~1) {
    // The low byte of sqlsubtype is the column's character set, the high byte
    // its collation.
    case SQL_TEXT:
        // Decoded from the whole fixed width of sqllen bytes, padding included.
        return decodeFixedText(v.sqlsubtype & 0xFF, std::string_view(v.sqldata, static_cast<std::size_t>(v.sqllen)));
    case SQL_VARYING:
        return decodeText(v.sqlsubtype & 0xFF, AsString());
    case SQL_BLOB:
        // A text blob (sub_type 1) names its character set in sqlscale; other
        // blobs have none.
        return decodeText(v.sqlsubtype == isc_blob_text ? v.sqlscale : kCharsetNone, AsString());
    default:
        return AsString(); // numbers and truth values: ASCII already
    }
}

std::int32_t TField::AsInteger() const
{
    if (IsNull())
        return 0;
    const XSQLVAR& v = query_.out.var(index_);
    const char* data = v.sqldata;
    // Floating and scaled values are rounded to the nearest integer, halves away from zero (2.5
    // gives 3, -2.5 gives -3), and must then fit in 32 bits.
    auto narrow = [&](long double value) -> std::int32_t {
        const long double rounded = std::round(value);
        if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
            query_.fail("Value of field '" + name_ + "' is out of the range of an integer");
        return static_cast<std::int32_t>(rounded);
    };
    auto exact = [&](std::int64_t value) -> std::int32_t {
        // At scale 0 only the range is checked. Otherwise the stored integer is divided or
        // multiplied by a power of ten: NUMERIC(9,2) stores 123.45 as 12345 at scale -2, which
        // reads as 123.
        if (v.sqlscale == 0) {
            if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
                query_.fail("Value of field '" + name_ + "' is out of the range of an integer");
            return static_cast<std::int32_t>(value);
        }
        const long double scaled = v.sqlscale < 0 ? static_cast<long double>(value) / power10(-v.sqlscale)
                                                  : static_cast<long double>(value) * power10(v.sqlscale);
        return narrow(scaled);
    };
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
        return exact(load<ISC_SHORT>(data));
    case SQL_LONG:
        return exact(load<ISC_LONG>(data));
    case SQL_INT64:
        return exact(load<ISC_INT64>(data));
    case SQL_FLOAT:
        return narrow(load<float>(data));
    case SQL_DOUBLE:
        return narrow(load<double>(data));
    case SQL_BOOLEAN:
        return load<FB_BOOLEAN>(data) ? 1 : 0;
    // Text must be a whole decimal integer once the spaces at both ends are dropped: " 42 " gives
    // 42, while "", "4.2", "+7" and "42x" all throw.
    case SQL_TEXT:
    case SQL_VARYING: {
        const std::string text = AsString();
        const auto first = text.find_first_not_of(' ');
        const auto last = text.find_last_not_of(' ');
        std::int32_t value = 0;
        if (first != std::string::npos) {
            const char* begin = text.data() + first;
            const char* end = text.data() + last + 1;
            const auto [ptr, ec] = std::from_chars(begin, end, value);
            if (ec == std::errc() && ptr == end)
                return value;
        }
        throw EDatabaseError("'" + text + "' is not a valid integer value");
    }
    default:
        query_.fail("Field '" + name_ + "' has a type that cannot be read as an integer");
    }
}

ExactValue TField::AsExactValue() const
{
    const XSQLVAR& v = query_.out.var(index_);
    const int sqlType = v.sqltype & ~1;
    // The type keeps sqltype without its nullable bit, together with its subtype, scale and
    // length, so a parameter can be bound with the same description.
    ExactValue::Type type{sqlType, v.sqlsubtype, v.sqlscale, v.sqllen};
    if (IsNull())
        return ExactValue(type, {}, true, {});
    // The raw bytes include a VARCHAR's 2-byte length prefix, so they are exactly what the buffer
    // held.
    const std::size_t size = static_cast<std::size_t>(v.sqllen) + (sqlType == SQL_VARYING ? sizeof(ISC_USHORT) : 0);
    std::string text;
    switch (sqlType) {
    case SQL_TEXT:
        text = AsUtf8String();
        // Trailing blanks are dropped from the display text only, and the raw bytes keep the
        // padding; an all-blank CHAR gives "".
        text.erase(text.find_last_not_of(' ') + 1);
        break;
    case SQL_VARYING:
        text = AsUtf8String();
        break;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_BOOLEAN:
        text = AsString();
        break;
    default: {
        // A type that has no text here (a date, a Firebird 4 type): its bytes.
        static const char digits[] = "0123456789abcdef";
        text = "0x";
        // Each byte becomes two lower-case hex digits, high half first, after "0x".
        for (std::size_t i = 0; i < static_cast<std::size_t>(v.sqllen); ++i) {
            const auto byte = static_cast<unsigned char>(v.sqldata[i]);
            text += digits[byte >> 4];
            text += digits[byte & 0xF];
        }
    }
    }
    return ExactValue(type, std::string(v.sqldata, size), false, std::move(text));
}

void TField::SaveToStream(TStream& stream) const
{
    if (IsNull())
        return; // a NULL picture is no bytes
    // A blob writes its cached shared bytes; any other type writes its AsString text, and an empty
    // text writes nothing.
    if ((query_.out.var(index_).sqltype & ~1) == SQL_BLOB) {
        stream.WriteShared(picture());
        return;
    }
    const std::string text = AsString();
    if (!text.empty())
        stream.WriteBuffer(text.data(), text.size());
}

void QueryState::makeFields()
{
    fields.clear();
    fields.reserve(static_cast<std::size_t>(out.count())); // FieldByName hands out references to them
    for (int i = 0; i < out.count(); ++i) {
        const XSQLVAR& v = out.var(i);
        // A negative alias length counts as 0 and gives an empty name.
        const auto length = static_cast<std::size_t>(std::max<ISC_SHORT>(v.aliasname_length, 0));
        fields.emplace_back(*this, i, std::string(v.aliasname, length));
    }
}

void QueryState::forgetPictures() noexcept
{
    // Clearing every field's cache makes the next blob read go to the server again.
    for (TField& f : fields)
        f.ForgetPicture();
}

} // namespace dwindle
