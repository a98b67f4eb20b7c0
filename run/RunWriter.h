#pragma once
// The one write of a run (Runner.h): the re-encoding over a row's picture.
// The window writes through UpdateImage in its transaction; dwindle-check's
// rehearsal writes so too and reads each write back; its plan writes nothing
// and answers what the server is taken to answer.

#include "RowOutcome.h"

#include <optional>
#include <string>

namespace dwindle {

class TMemoryStream;

class RunWriter {
public:
    virtual ~RunWriter() = default;

    // The re-encoding replaces the picture of the row's picture id
    // (row.imageId, as the listing read it): shrunk holds it, at its first
    // byte. A failure raised is the server's refusal, the row's stop; a
    // refusal known without writing is answered as the failure box's text,
    // which stops the row alike. Nothing (an empty answer): written.
    virtual std::optional<std::string> write(const RowOutcome& row, TMemoryStream& shrunk) = 0;
};

// Writes nothing and refuses nothing: a plan's writes.
class NoWrites final : public RunWriter {
public:
    std::optional<std::string> write(const RowOutcome&, TMemoryStream&) override { return std::nullopt; }
};

} // namespace dwindle
