#pragma once
// The rules of a run, in one place: which rows are handled (the pass rule),
// which re-encodings replace their stored picture and why the others are
// kept (the write rule). The runner (Runner.h) asks them for every row, so
// that the window's run, dwindle-check's plan, its rehearsal and the
// benchmarks follow the same rules.

#include "db/ExactValue.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace dwindle {

// ---------------------------------------------------------------- the pass rule

// The one picture type that is handled, compared byte for byte: "jpg", "JPEG",
// " JPG" and a blank-padded "JPG " are all other types, passed over.
inline constexpr std::string_view kShrunkType = "JPG";
inline bool isShrunkType(std::string_view type) noexcept
{
    return type == kShrunkType;
}

// ---------------------------------------------------------------- the write rule

// A stored picture of more bytes than this may be replaced by its
// re-encoding; one of this many bytes or fewer is never written.
inline constexpr std::int32_t kWriteBackAbove = 50000;

// A stream's size is a 64-bit count; the run keeps its low 32 bits as a
// signed integer, for the write rule and the window's maximum size alike.
// The two agree for every picture smaller than 2 GiB.
inline std::int32_t storedSizeAsKept(std::int64_t streamSize) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(streamSize));
}

enum class RowAction {
    Pass,  // a type other than exactly "JPG": not shown, not counted by the bar
    Stop,  // the run's failure box opens at this row and the run ends
    Write, // the re-encoding replaces the stored picture
    Keep,  // re-encoded and shown; the stored picture stays
};

// Why a re-encoded row keeps its stored picture. Where several hold, the
// first in this order is given.
enum class KeepReason {
    None,            // not kept
    SeveralPictures, // IMAGES holds other pictures under this IMAGEID too: the update by IMAGEID would overwrite them
    Shared,          // the run wrote this picture at an earlier row (persons sharing one IMAGEID)
    Damaged,         // the decode made up pixels: the data ends early or is corrupt
    Oriented,        // an Exif orientation of 2 to 8: upright only by its tag, which the re-encoding drops
    NotOverLimit,    // stored in 50000 bytes or fewer
    NotSmaller,      // the re-encoding is not smaller than the stored picture
};

// "pass", "stop", "write" or "keep".
const char* rowActionName(RowAction action) noexcept;
// How a plan names the reason: "several pictures", "shared", "damaged",
// "oriented", "not over 50000", "not smaller"; "" for None.
const char* keepReasonName(KeepReason reason) noexcept;

// What the re-encoding of one stored picture found: the facts that the write
// rule weighs, the pictures' sizes, and one fact that the rule does not weigh
// (the colour profile, which a write drops: the plan counts them).
struct ShrinkFacts {
    std::int64_t storedBytes = 0; // the stored picture's size (the stream's, 64-bit)
    std::int64_t shrunkBytes = 0; // the re-encoding's size
    int orientation = 0;          // the stored picture's Exif orientation, 0 without one (picture/StoredMarkers.h)
    bool madeUpPixels = false;    // its decode had to fill in what it could not read
    bool colourProfile = false;   // it carries an ICC colour profile
    std::int32_t width = 0;       // the stored picture's, as its header gives them
    std::int32_t height = 0;
    std::int32_t shrunkWidth = 0; // the re-encoding's, as it loads
    std::int32_t shrunkHeight = 0;
};

struct RowDecision {
    RowAction action = RowAction::Pass;
    KeepReason reason = KeepReason::None; // Keep only
};

// What the run knows of a row's picture id beyond the row's own bytes.
struct IdFacts {
    bool severalPictures = false; // IMAGES holds rows with other bytes under this id
    bool writtenEarlier = false;  // this run wrote the id at an earlier row
};

// The write rule for a re-encoded picture: Write when its id holds this one
// picture alone, the run has not written it yet, the decode made up nothing,
// no Exif orientation turns it, the stored picture is over kWriteBackAbove
// bytes (as the run keeps its size) and the re-encoding is smaller; Keep
// with the first reason that holds otherwise.
RowDecision decideWrite(const ShrinkFacts& facts, const IdFacts& id) noexcept;

// The write rule applied row after row in the run's order, remembering the
// picture ids written so far. Each run has one. A later row of a picture that
// this run wrote reads, depending on the server's plan for the listing and on
// how its rows were fetched, either the stored bytes or the re-encoding
// written at the earlier row; either way it is kept, so that the database
// ends the same and no picture is re-encoded twice in one run.
class WriteRule {
public:
    // severalPictures: the ids under which IMAGES holds different pictures
    // (PictureListing::severalPictures), never written.
    explicit WriteRule(PictureIds severalPictures = {}) : severalPictures_(std::move(severalPictures)) {}

    // The decision for the handled row of this picture id; a Write is
    // remembered. Ids are the same when the server compares them as equal
    // (ExactValue.h): '1' and '01' are two ids, 1 and '1' never meet.
    RowDecision decide(const PictureId& imageId, const ShrinkFacts& facts);

private:
    PictureIds severalPictures_;
    PictureIds written_;
};

} // namespace dwindle
