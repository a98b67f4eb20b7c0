/*
 * Holds a parameter's value by kind until execution: null, a 32-bit integer, text, an exact value
 * or blob bytes. At execution QueryState::bindParameters writes each value into the input
 * descriptor slot of its ? marker. Markers find their parameter by name, ignoring case through
 * sameText, so a name used twice in the SQL binds the same value twice. Each kind retypes its slot
 * and reallocates its buffer. A blob is first written to the server, and only its id is bound.
 */
#include "TParam.h"

#include "core/Exceptions.h"
#include "core/Stream.h"
#include "core/Text.h"
#include "db/internal/DatabaseState.h"
#include "db/internal/IBBlob.h"
#include "db/internal/QueryState.h"
#include "db/internal/TransactionState.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dwindle {

void TParam::SetAsInteger(std::int32_t value)
{
    kind_ = Kind::Integer;
    integer_ = value;
    // Dropping the bytes releases any text or blob bytes an earlier setter held.
    bytes_ = SharedBytes();
}

void TParam::LoadFromStream(TStream& stream)
{
    // The whole stream is read from position 0 to its end, whatever the caller's position; a
    // negative Size() counts as empty.
    stream.SetPosition(0);
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(stream.Size(), 0));
    SharedBytes bytes = stream.ReadShared(size);
    // A short read throws instead of keeping a truncated picture.
    if (bytes.size() != size)
        throw EReadError("Stream read error");
    bytes_ = std::move(bytes);
    kind_ = Kind::Blob;
}

void TParam::SetAsString(const std::string& value)
{
    bytes_ = SharedBytes::copy(value.data(), value.size());
    kind_ = Kind::Text;
}

void TParam::SetAsExactValue(const ExactValue& value)
{
    exact_ = value;
    bytes_ = SharedBytes();
    kind_ = Kind::Exact;
}

// Only kind_ decides what gets bound, so a leftover integer or exact value is ignored.
void TParam::Clear()
{
    bytes_ = SharedBytes();
    kind_ = Kind::Null;
}

void QueryState::bindParameters()
{
    for (std::size_t i = 0; i < markerNames.size(); ++i) {
        const TParam& p = *std::find_if(params.begin(), params.end(),
                                        [&](const TParam& param) { return sameText(param.Name(), markerNames[i]); });
        const int index = static_cast<int>(i);
        XSQLVAR& v = in.var(index);
        switch (p.kind()) {
        case TParam::Kind::Null:
            *v.sqlind = -1;
            break;
        case TParam::Kind::Integer: {
            // The slot becomes a nullable 32-bit integer whatever the statement described, and the
            // server converts it to the column's type.
            v.sqltype = SQL_LONG | 1;
            v.sqlscale = 0;
            v.sqlsubtype = 0;
            v.sqllen = sizeof(ISC_LONG);
            in.allocateBuffer(index);
            const ISC_LONG value = p.integer();
            std::memcpy(v.sqldata, &value, sizeof value);
            *v.sqlind = 0;
            break;
        }
        case TParam::Kind::Text: {
            // Texts longer than 32765 bytes are refused before their length is narrowed into the
            // 16-bit sqllen.
            if (p.bytes().size() > 32765)
                fail("Parameter '" + p.Name() + "' is longer than 32765 bytes");
            v.sqltype = SQL_TEXT | 1;
            v.sqlscale = 0;
            v.sqlsubtype = 0; // the attachment's character set
            v.sqllen = static_cast<ISC_SHORT>(p.bytes().size());
            in.allocateBuffer(index);
            if (!p.bytes().empty())
                std::memcpy(v.sqldata, p.bytes().data(), p.bytes().size());
            *v.sqlind = 0;
            break;
        }
        case TParam::Kind::Exact: {
            // The type and the bytes as the server sent them: the server
            // takes the value as it gave it, without a conversion.
            const ExactValue& value = p.exact();
            if (value.isNull()) {
                *v.sqlind = -1;
                break;
            }
            v.sqltype = static_cast<ISC_SHORT>(value.type().sqlType | 1);
            v.sqlsubtype = static_cast<ISC_SHORT>(value.type().sqlSubtype);
            v.sqlscale = static_cast<ISC_SHORT>(value.type().sqlScale);
            v.sqllen = static_cast<ISC_SHORT>(value.type().sqlLength);
            in.allocateBuffer(index);
            // The buffer is allocated for the value's own type, so a VARCHAR's bytes, which carry
            // their 2-byte prefix, fit the extra room allocateBuffer adds.
            std::memcpy(v.sqldata, value.data().data(), value.data().size());
            *v.sqlind = 0;
            break;
        }
        case TParam::Kind::Blob: {
            // A new blob in this transaction for every execution; the one the
            // row held before is left to the server.
            const ISC_QUAD id = writeBlob(*database.client, database.attachment.get(), preparedIn->handle.get(),
                                          p.bytes().data(), p.bytes().size());
            v.sqltype = SQL_BLOB | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof(ISC_QUAD);
            in.allocateBuffer(index);
            std::memcpy(v.sqldata, &id, sizeof id);
            *v.sqlind = 0;
            break;
        }
        }
    }
}

} // namespace dwindle
