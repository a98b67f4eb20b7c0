/*
 * Reads the named columns of a query's current row by looking each one up with FieldByName and
 * handing it to the matching TField reader; blob columns are read out through a memory stream.
 */
#include "RecordRow.h"

#include "IBQuery.h"
#include "core/Stream.h"

namespace dwindle {

bool RecordRow::isNull(const std::string& column) const
{
    return query_.FieldByName(column).IsNull();
}

std::string RecordRow::text(const std::string& column) const
{
    return query_.FieldByName(column).AsString();
}

std::int32_t RecordRow::integer(const std::string& column) const
{
    return query_.FieldByName(column).AsInteger();
}

std::string RecordRow::utf8(const std::string& column) const
{
    return query_.FieldByName(column).AsUtf8String();
}

SharedBytes RecordRow::picture(const std::string& column) const
{
    // SaveToStream writes nothing for a NULL column, so a NULL picture comes back with no bytes.
    TMemoryStream bytes;
    query_.FieldByName(column).SaveToStream(bytes);
    return bytes.Bytes();
}

std::string RecordRow::blob(const std::string& column) const
{
    // The same read as picture, then copied into a std::string of exactly Size() bytes; a text
    // blob's bytes stay as stored and are not decoded.
    TMemoryStream bytes;
    query_.FieldByName(column).SaveToStream(bytes);
    const std::uint8_t* data = std::as_const(bytes).Memory();
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(bytes.Size()));
}

ExactValue RecordRow::exact(const std::string& column) const
{
    return query_.FieldByName(column).AsExactValue();
}

} // namespace dwindle
