#include "Exceptions.h"
#include "IBInternal.h"
#include "Stream.h"

#include <algorithm>
#include <cstdint>

namespace dwindle {

void IBParam::SetAsInteger(std::int32_t value)
{
    kind_ = Kind::Integer;
    integer_ = value;
    bytes_ = SharedBytes();
}

void IBParam::LoadFromStream(TStream& stream)
{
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
    bytes_ = SharedBytes();
    kind_ = Kind::Null;
}

} // namespace dwindle
