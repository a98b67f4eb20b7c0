#pragma once
// The road of one listing row through a run, in the run's order: the type
// gate, the stored picture read, loaded and shown, the re-encoding at
// quality 40 made and shown, the write rule (RowDecision.h), and the write.
// The window's Run walks every row along it, with steps that show each stage
// and a write through UpdateImage; dwindle-check walks the same road without
// the write (RowPlan.h for the part that runs on its worker threads).

#include "RowDecision.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace dwindle {

class TJPEGImage;
class TMemoryStream;

// What the caller does at each stage of a row. Every step may be left empty
// except readStored.
struct RowSteps {
    // The row is typed exactly "JPG": before its picture is read (the window
    // counts it on the bar and shows the names).
    std::function<void()> handled;
    // Writes the row's stored picture, whole, into the stream (emptied, at
    // position 0) and gives the row's picture id.
    std::function<std::int32_t(TMemoryStream& stream)> readStored;
    // working holds the stored picture, loaded and measured but not decoded;
    // the stream holds its bytes (the window shows the stored side here).
    std::function<void(TJPEGImage& working, const TMemoryStream& stream)> storedLoaded;
    // result holds the re-encoding, loaded and measured; the stream holds
    // its bytes (the window shows the shrunk side and repaints here).
    std::function<void(TJPEGImage& result, const TMemoryStream& stream)> shrunk;
    // The re-encoding replaces the stored picture of this id: the stream
    // holds it, positioned at its first byte.
    std::function<void(std::int32_t imageId, TMemoryStream& stream)> write;
};

struct RowOutcome {
    RowDecision decision; // Pass, Write or Keep: a failure leaves row() instead
    ShrinkFacts facts;    // the handled rows'
    std::int32_t imageId = 0;
};

// One run's objects: the picture stream, the working image (at quality 40)
// and the result image, created in that order and freed in the same order,
// and the write rule with the ids written so far. Rows go through row() one
// after the other in the listing's order.
class ShrinkRun {
public:
    // severalPictures: the ids that the write rule never writes
    // (PictureListing::severalPictures).
    explicit ShrinkRun(std::unordered_set<std::int32_t> severalPictures = {});
    ~ShrinkRun();
    ShrinkRun(const ShrinkRun&) = delete;
    ShrinkRun& operator=(const ShrinkRun&) = delete;

    // One row of this type along the road. A type other than exactly "JPG"
    // is passed over: no step is called. A handled row's failure (EJPEG for
    // bytes that are no JPEG, a database failure of a step) leaves the call
    // at the stage where it happened.
    RowOutcome row(std::string_view type, const RowSteps& steps);

    // The handled row's stages up to the write rule: read, load, show,
    // re-encode, show. Gives the facts that the rule weighs and the row's
    // picture id; failures leave the call as in row().
    ShrinkFacts shrink(const RowSteps& steps, std::int32_t& imageId);

    TMemoryStream& stream() noexcept { return *stream_; }
    // The working image, at kShrunkQuality, and the result image, at every
    // default (Quality 90): the window's two Quality labels read them.
    const TJPEGImage& working() const noexcept { return *working_; }
    const TJPEGImage& result() const noexcept { return *result_; }

private:
    std::unique_ptr<TMemoryStream> stream_; // the stored bytes, later the re-encoded bytes
    std::unique_ptr<TJPEGImage> working_;   // decodes the stored picture and re-encodes it
    std::unique_ptr<TJPEGImage> result_;    // reads the re-encoding back to show and measure it
    WriteRule rule_;
};

} // namespace dwindle
