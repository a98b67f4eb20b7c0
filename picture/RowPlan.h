#pragma once
// What the Run command does with one row of the picture listing: passes it
// over, stops at it, writes its re-encoding back, or re-encodes it and keeps
// the stored picture. Decided by the run's own steps (Shrink.h) on the row's
// type and stored bytes, so that a plan made here is what a run then does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dwindle {

class TMemoryStream;

enum class RowAction {
    Pass,  // a type other than exactly "JPG": not shown, not counted by the bar
    Stop,  // the run's failure box opens at this row and the run ends
    Write, // the re-encoding replaces the stored picture
    Keep,  // re-encoded and shown; the stored picture stays
};

// "pass", "stop", "write" or "keep".
const char* rowActionName(RowAction action) noexcept;

struct RowPlan {
    RowAction action = RowAction::Pass;
    std::int64_t storedBytes = 0;
    // The re-encoding's size, where the row was re-encoded (write and keep).
    std::optional<std::int64_t> shrunkBytes;
    // Stop only: the failure box's text ("JPEG error #53.") and what the
    // stored bytes are (ByteKind.h: "PNG", "unknown", ...).
    std::string message;
    const char* bytesKind = "";
};

// Plans the row whose type is type and whose stored picture stored holds (its
// whole content; the position is moved, the content replaced by the
// re-encoding). Failures of the picture become the Stop plan; nothing is
// raised for the bytes, whatever they are.
RowPlan planRow(std::string_view type, TMemoryStream& stored);

} // namespace dwindle
