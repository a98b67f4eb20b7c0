#pragma once
// The rules of a run, in one place: which rows are handled (the pass rule),
// which re-encodings replace their stored picture and why the others are
// kept (the write rule). The runner (Runner.h) asks them for every row, so
// that the window's run, dwindle-check's plan, its rehearsal and the
// benchmarks follow the same rules.

#include "db/ExactValue.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>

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

// "pass", "stop", "write" or "keep".
const char* rowActionName(RowAction action) noexcept;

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

// What the run knows of a row's picture id beyond the row's own bytes: what
// the source tells of it (RowSource::idFacts) and what the run remembers.
struct IdFacts {
    bool severalPictures = false; // IMAGES holds rows with other bytes under this id
    bool writtenEarlier = false;  // this run wrote the id at an earlier row
};

// Why a re-encoded row keeps its stored picture: one row each, in the order
// in which the write rule weighs them (the first that holds is the row's
// reason). Each row names the reason, the word by which the plan, its
// table of values and its report give it, what it means for a person, and
// the rule that tells whether it holds (RowRules.cpp). The enum, the rule,
// the plan's words and the check's --help all read this table.
//
// X(Name, word, meaning, rule)

// clang-format off
#define DWINDLE_KEEP_REASONS(X)                                                                                        \
    X(SeveralPictures, "several pictures", "IMAGES holds other pictures under its IMAGEID", holdsSeveralPictures)      \
    X(Shared,          "shared",           "Run wrote its IMAGEID at an earlier row",       wasWrittenEarlier)         \
    X(Damaged,         "damaged",          "its data ends early or is corrupt",             madeUpPixels)              \
    X(Oriented,        "oriented",         "upright only by its Exif orientation tag",      turnedByItsTag)            \
    X(NotOverLimit,    "not over 50000",   "stored in 50000 bytes or fewer",                notOverTheLimit)           \
    X(NotSmaller,      "not smaller",      "its re-encoding is not smaller",                notSmaller)
// clang-format on

enum class KeepReason {
    None, // not kept
#define DWINDLE_KEEP_REASON_ENUM(Name, word, meaning, rule) Name,
    DWINDLE_KEEP_REASONS(DWINDLE_KEEP_REASON_ENUM)
#undef DWINDLE_KEEP_REASON_ENUM
};

// One row of the table.
struct KeepReasonRow {
    KeepReason reason;
    const char* word;
    const char* meaning;
    bool (*holds)(const ShrinkFacts& facts, const IdFacts& id) noexcept;
};

// The table's rows in their order.
std::span<const KeepReasonRow> keepReasons() noexcept;

// How the plan names a reason ("several pictures", "not over 50000", ...);
// "" for None.
const char* keepReasonName(KeepReason reason) noexcept;

struct RowDecision {
    RowAction action = RowAction::Pass;
    KeepReason reason = KeepReason::None; // Keep only
    int sharesRow = 0;                    // Shared: the row at which the run wrote the id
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
    // The decision for the handled row of this picture id (the listing's row
    // number row), given what the source tells of the id; a Write is
    // remembered with its row. Ids are the same when the server compares
    // them as equal (db/ExactValue.h): '1' and '01' are two ids, 1 and '1'
    // never meet.
    RowDecision decide(const PictureId& imageId, IdFacts id, const ShrinkFacts& facts, int row = 0);

private:
    std::unordered_map<PictureId, int, ExactValueHash> written_; // id, the row that wrote it
};

} // namespace dwindle
