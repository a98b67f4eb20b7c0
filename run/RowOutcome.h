#pragma once
// What a run did with one row of the picture listing: a value, decided by the
// runner (Runner.h) in the listing's order and shown whole to its observer
// (RunObserver.h). The window, the plan, the write trial, the rehearsal,
// dwindle-restore and the benchmarks all read the same value.

#include "RowRules.h"
#include "db/ExactValue.h"

#include <cstdint>
#include <exception>
#include <string>

namespace dwindle {

// Where a stopping row met its failure.
enum class StopStage {
    None,
    Listing, // the count or the listing could not be executed, or the next row not fetched
    Columns, // a column of the row (its type, names or id) could not be read
    Read,    // the row's stored picture could not be read from the server
    Picture, // the stored bytes do not load, decode or encode (EJPEG, out of memory)
    Write,   // the server refused the write of the re-encoding
};

struct RowOutcome {
    // The listing's row number, from 1 in the run's order; 0 for a stop
    // before the first row (the listing did not open).
    int row = 0;
    // The bar as the window shows it at this row: position (the rows typed
    // "JPG" so far in this listing, this one included) and maximum (the
    // count statement's). The window's "K of M".
    int windowPosition = 0;
    int windowCount = 0;

    PictureId imageId;     // as the listing read it, of the column's own type
    std::string firstName; // UTF-8, as the window shows them
    std::string lastName;
    std::string type; // as stored, blanks kept; "" for NULL
    bool typeNull = false;
    bool pictureNull = false; // the stored picture is NULL, not bytes (it reads as none)
    ExactValue imagesRow;     // the IMAGES row's key, where the source tells it

    RowAction action = RowAction::Pass;
    KeepReason reason = KeepReason::None; // Keep only
    int sharesRow = 0;                    // a Shared keep: the row at which the run wrote this picture id
    // The stored picture was read (the row is typed "JPG"); facts holds its
    // size, and, where it was re-encoded (write and keep), the rest.
    bool read = false;
    bool reencoded = false;
    ShrinkFacts facts;
    // The decode and re-encode of this row: the processor time of the thread
    // that did it.
    double workSeconds = 0;

    // Stop only: where, the failure itself, the failure box's text
    // ("JPEG error #53."), and what the stored bytes are (picture/ByteKind.h:
    // "PNG", "unknown", ...; "" where none were read).
    StopStage stage = StopStage::None;
    std::exception_ptr failure;
    std::string message;
    const char* bytesKind = "";

    bool handled() const noexcept { return read; }
    // The run makes the row's write: it writes, or the server refuses the
    // write (a stop at the write).
    bool attemptsWrite() const noexcept
    {
        return action == RowAction::Write || (action == RowAction::Stop && stage == StopStage::Write);
    }
    // A stop that the server's refusal of the write made.
    bool refusedWrite() const noexcept { return action == RowAction::Stop && stage == StopStage::Write; }
};

} // namespace dwindle
