#pragma once
// The run's road (ShrinkRun.h) for a plan: a row's stored bytes taken along
// it without a window and without the write, and a failure of the picture
// turned into the Stop that the run would meet there. dwindle-check runs the
// re-encoding (planShrink) on its worker threads and the write rule in the
// run's order.

#include "RowDecision.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dwindle {

class TMemoryStream;

struct RowPlan {
    RowAction action = RowAction::Pass;
    KeepReason reason = KeepReason::None; // Keep only
    std::int64_t storedBytes = 0;
    // The re-encoding's size, where the row was re-encoded (write and keep).
    std::optional<std::int64_t> shrunkBytes;
    ShrinkFacts facts; // write and keep
    // Stop only: the failure box's text ("JPEG error #53.") and what the
    // stored bytes are (ByteKind.h: "PNG", "unknown", ...).
    std::string message;
    const char* bytesKind = "";

    // The write rule's decision taken into the plan.
    void decided(const RowDecision& decision) noexcept
    {
        action = decision.action;
        reason = decision.reason;
    }
};

// The road of a handled row up to the write rule, on the stored picture that
// stored holds (its whole content, which the road takes: stored is left
// empty). A re-encoded row comes back as Keep with its facts and sizes, for the
// write rule to decide in the run's order; a failure of the picture comes
// back as Stop. Nothing is raised for the bytes, whatever they are.
RowPlan planShrink(TMemoryStream& stored);

// The whole road of one row as the first row of a run (ShrinkRun::row without
// the write), on the same terms.
RowPlan planRow(std::string_view type, TMemoryStream& stored);

} // namespace dwindle
