/*
 * Holds the values of a statement's input parameters and binds them before execution. Each IBParam
 * records a kind, and only the field that kind names is bound. bindParameters walks markerNames in
 * order. For the i-th marker it fills the i-th input XSQLVAR from the first parameter whose name
 * sameText matches, so a name used at two markers is bound twice. Blob content is written to the
 * server during binding, in the transaction the statement was prepared in.
 */
#include "IBQuery.h"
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

// An input parameter: its value is kept here and bound at every marker of
// its name when the statement executes.
class IBParam final : public TParam {
public:
    enum class Kind { Null, Integer, Text, Blob };

    explicit IBParam(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const noexcept override { return name_; }
    void SetAsInteger(std::int32_t value) override;
    void LoadFromStream(TStream& stream) override;
    void SetAsString(const std::string& value) override;
    void Clear() override;

    Kind kind() const noexcept { return kind_; }
    std::int32_t integer() const noexcept { return integer_; }
    const SharedBytes& bytes() const noexcept { return bytes_; } // blob content or text

private:
    std::string name_;
    Kind kind_ = Kind::Null;
    std::int32_t integer_ = 0;
    SharedBytes bytes_; // a memory stream's content is shared, not copied
};

void IBParam::SetAsInteger(std::int32_t value)
{
    kind_ = Kind::Integer;
    integer_ = value;
    // The bytes are dropped so that earlier blob or text content is released.
    bytes_ = SharedBytes();
}

void IBParam::LoadFromStream(TStream& stream)
{
    // The stream is rewound, so its whole content is read whatever its position. A negative Size
    // counts as empty.
    stream.SetPosition(0);
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(stream.Size(), 0));
    SharedBytes bytes = stream.ReadShared(size);
    if (bytes.size() != size)
        throw EReadError("Stream read error");
    bytes_ = std::move(bytes);
    kind_ = Kind::Blob;
}

void IBParam::SetAsString(const std::string& value)
{
    bytes_ = SharedBytes::copy(value.data(), value.size());
    kind_ = Kind::Text;
}

void IBParam::Clear()
{
    // integer_ is left as it was, since kind_ Null makes it unread.
    bytes_ = SharedBytes();
    kind_ = Kind::Null;
}

std::unique_ptr<TParam> QueryState::makeParam(std::string name)
{
    return std::make_unique<IBParam>(std::move(name));
}

void QueryState::bindParameters()
{
    DatabaseState& db = effectiveDatabase();
    for (std::size_t i = 0; i < markerNames.size(); ++i) {
        const auto it = std::find_if(params.begin(), params.end(),
                                     [&](const auto& p) { return sameText(p->Name(), markerNames[i]); });
        const auto& p = static_cast<const IBParam&>(**it);
        const int index = static_cast<int>(i);
        // The marker's position selects the XSQLVAR, so the marker names and the input descriptors
        // must be in the same order.
        XSQLVAR& v = in.var(index);
        switch (p.kind()) {
        case IBParam::Kind::Null:
            *v.sqlind = -1;
            break;
        case IBParam::Kind::Integer: {
            // The "| 1" sets the nullable bit, so that the client reads sqlind.
            v.sqltype = SQL_LONG | 1;
            v.sqlscale = 0;
            v.sqlsubtype = 0;
            v.sqllen = sizeof(ISC_LONG);
            // The buffer is allocated only after sqllen holds the new length.
            in.allocateBuffer(index);
            const ISC_LONG value = p.integer();
            std::memcpy(v.sqldata, &value, sizeof value);
            *v.sqlind = 0;
            break;
        }
        case IBParam::Kind::Text: {
            if (p.bytes().size() > 32765)
                fail("Parameter '" + p.Name() + "' is longer than 32765 bytes");
            // The text is sent as a CHAR of exactly its length, which the server converts to the
            // column's type.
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
        case IBParam::Kind::Blob: {
            // A new blob in this transaction for every execution; the one the
            // row held before is left to the server.
            const ISC_QUAD id = writeBlob(*db.client, db.attachment.get(), preparedIn->handle.get(), p.bytes().data(),
                                          p.bytes().size());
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
