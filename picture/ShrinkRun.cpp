/*
 * Carries one row through three owned objects that share one stream. The stream first holds the
 * stored bytes, whose markers are read before the working image loads them. reencode then
 * overwrites that same stream with the re-encoding, which the result image reads back. row()
 * checks the type, lets shrink() gather the facts, asks the write rule, and gives the rewound
 * stream to the write step.
 */
#include "ShrinkRun.h"

#include "JPEGImage.h"
#include "Shrink.h"
#include "StoredMarkers.h"
#include "core/Stream.h"

namespace dwindle {

ShrinkRun::ShrinkRun(std::unordered_set<std::int32_t> severalPictures)
    : stream_(std::make_unique<TMemoryStream>()), working_(std::make_unique<TJPEGImage>()),
      result_(std::make_unique<TJPEGImage>()), rule_(std::move(severalPictures))
{
    working_->SetQuality(kShrunkQuality);
}

ShrinkRun::~ShrinkRun()
{
    // Freed in the order of their creation.
    stream_.reset();
    working_.reset();
    result_.reset();
}

ShrinkFacts ShrinkRun::shrink(const RowSteps& steps, std::int32_t& imageId)
{
    TMemoryStream& stream = *stream_;
    TJPEGImage& working = *working_;
    TJPEGImage& result = *result_;

    // Clearing here gives readStored the empty stream at position 0 that its contract promises.
    stream.Clear();
    imageId = steps.readStored(stream);
    ShrinkFacts facts;
    facts.storedBytes = stream.Size();
    const StoredMarkers markers =
        readStoredMarkers(std::as_const(stream).Memory(), static_cast<std::size_t>(stream.Size()));
    facts.orientation = markers.orientation;
    facts.colourProfile = markers.colourProfile;

    // Rewound so the load reads the stored bytes from their first byte.
    stream.SetPosition(0);
    working.LoadJpeg(stream);
    if (steps.storedLoaded)
        steps.storedLoaded(working, stream);

    reencode(working, stream);
    // Taken after reencode, so the size is the re-encoding's; the stored size was recorded before.
    facts.madeUpPixels = working.MadeUpPixels();
    facts.shrunkBytes = stream.Size();
    // reencode leaves the position after the fresh bytes, so the read-back must start over.
    stream.SetPosition(0);
    result.LoadJpeg(stream);
    if (steps.shrunk)
        steps.shrunk(result, stream);
    return facts;
}

RowOutcome ShrinkRun::row(std::string_view type, const RowSteps& steps)
{
    RowOutcome outcome;
    // Returns the default outcome with imageId 0; no step runs and the rule is not consulted.
    if (!isShrunkType(type))
        return outcome;
    if (steps.handled)
        steps.handled();
    outcome.facts = shrink(steps, outcome.imageId);
    outcome.decision = rule_.decide(outcome.imageId, outcome.facts);
    if (outcome.decision.action == RowAction::Write && steps.write) {
        // The write step is promised the stream at its first byte, whatever the result's load
        // left.
        stream_->SetPosition(0);
        steps.write(outcome.imageId, *stream_);
    }
    return outcome;
}

} // namespace dwindle
