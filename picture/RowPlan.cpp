#include "RowPlan.h"

#include "ByteKind.h"
#include "JPEGImage.h"
#include "Shrink.h"
#include "core/FailureText.h"
#include "core/Stream.h"

#include <utility>

namespace dwindle {

const char* rowActionName(RowAction action) noexcept
{
    switch (action) {
    case RowAction::Pass: return "pass";
    case RowAction::Stop: return "stop";
    case RowAction::Write: return "write";
    case RowAction::Keep: return "keep";
    }
    return "pass";
}

RowPlan planRow(std::string_view type, TMemoryStream& stored)
{
    RowPlan plan;
    plan.storedBytes = stored.Size();
    if (!isShrunkType(type))
        return plan;
    // The size as the run keeps it, before the stream is replaced.
    const auto storedSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(stored.Size()));
    const char* kind = byteKind(std::as_const(stored).Memory(), static_cast<std::size_t>(stored.Size()));
    try {
        TJPEGImage working;
        TJPEGImage result;
        working.SetQuality(kShrunkQuality);
        shrinkStored(working, result, stored);
    } catch (...) {
        plan.action = RowAction::Stop;
        plan.bytesKind = kind;
        plan.message = failureText(describeFailure(std::current_exception()).message);
        return plan;
    }
    plan.shrunkBytes = stored.Size();
    plan.action = writesBack(storedSize, stored.Size()) ? RowAction::Write : RowAction::Keep;
    return plan;
}

} // namespace dwindle
