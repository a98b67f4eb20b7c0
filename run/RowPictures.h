#pragma once
// The pictures of one handled row, made from its stored bytes: the stored
// picture loaded and measured, its re-encoding at quality 40, and the
// re-encoding loaded back. This is the work that the runner hands to its
// worker threads ahead of the row's turn; it touches no window, no
// connection and no picture that anybody shows, so any thread may do it. The
// objects are handed over whole to the thread that shows the row.

#include "RowRules.h"
#include "core/Stream.h"
#include "picture/JPEGImage.h"

#include <functional>
#include <memory>

namespace dwindle {

struct RowPictures {
    // The stored bytes, whole.
    TMemoryStream stored;
    // The stored picture, loaded and measured. Its data record is the one
    // the working image decodes, so a copy of it (a picture box's) shows the
    // stored picture with the pixels of that decode, without decoding again.
    std::unique_ptr<TJPEGImage> storedImage;
    // The run's working image, at quality 40: it decodes the stored picture
    // and encodes the re-encoding.
    std::unique_ptr<TJPEGImage> working;
    // The re-encoding's bytes, and the result image that loads them back
    // (every setting at its default: its Quality is 90).
    TMemoryStream shrunk;
    std::unique_ptr<TJPEGImage> result;
    ShrinkFacts facts;

    RowPictures();
    ~RowPictures();
    // The images freed, the bytes and the facts kept: what a sink that shows
    // nothing needs of a row made ahead.
    void dropImages() noexcept;
};

// What the thread that shows the row does between the stages (the window
// shows the stored picture, then the re-encoding); empty where nobody shows.
struct RowStages {
    std::function<void(const RowPictures&)> storedLoaded;
    std::function<void(const RowPictures&)> shrunk;
};

// The largest re-encoding decoded ahead for its box: a portrait of 1200 x 1600
// is; an upload of 6000 x 4000 would hold 72 MB for a box that shows a corner
// of it.
inline constexpr std::int64_t kShrunkDecodedAheadPixels = 4'000'000;

// How much of the work a sink keeps.
struct RowWork {
    // The images kept with the row's bytes, to be shown; without them a row
    // made ahead holds its bytes and facts alone while it waits for its turn.
    bool images = false;
    // Where the row is made ahead of its turn, decode the re-encoding too
    // (what the shrunk picture's box does to show it), so that its box takes
    // those pixels instead of decoding; a row made at its turn, and a picture
    // of more than kShrunkDecodedAheadPixels, leave that to the box, which
    // decodes only the part it shows.
    bool decodeShrunk = false;
};

// The stages in the run's order, on pictures.stored (its whole content):
// the markers read, the stored picture loaded (storedLoaded), re-encoded at
// quality 40 and the re-encoding loaded (shrunk); facts filled as they come.
// A failure of the bytes (EJPEG, EOutOfMemory, ...) leaves the call at the
// stage where it happened, as the run meets it.
void makeRowPictures(RowPictures& pictures, const RowWork& work, const RowStages* stages = nullptr);

// The bytes in memory that the row's pictures will take at the most, told
// from the stored bytes before any decode: the stored bytes, the decoded
// stored picture, the re-encoding and, with decodeShrunk, its decode.
std::int64_t rowPicturesCost(const TMemoryStream& stored, const RowWork& work);

} // namespace dwindle
