/*
 * Builds one row's pictures from its stored bytes on whichever thread calls it. makeRowPictures
 * fills the facts stage by stage and calls the optional stage callbacks between the stages.
 * rowPicturesCost bounds the memory for that work from the frame header alone, before any decode.
 * dropImages frees the images when only the bytes and facts are wanted.
 */
#include "RowPictures.h"

#include "picture/Shrink.h"
#include "picture/StoredMarkers.h"

#include <utility>

namespace dwindle {

RowPictures::RowPictures()
    : storedImage(std::make_unique<TJPEGImage>()), working(std::make_unique<TJPEGImage>()),
      result(std::make_unique<TJPEGImage>())
{
    // Only the working image is set to the run's quality; the result image only loads the
    // re-encoding back, so it keeps its default.
    working->SetQuality(kShrunkQuality);
}

RowPictures::~RowPictures() = default;

void RowPictures::dropImages() noexcept
{
    storedImage.reset();
    working.reset();
    result.reset();
}

void makeRowPictures(RowPictures& p, const RowWork& work, const RowStages* stages)
{
    ShrinkFacts& facts = p.facts;
    // Reset first, so that no fact from an earlier use of these pictures outlives a failure
    // partway through.
    facts = ShrinkFacts{};
    facts.storedBytes = p.stored.Size();
    const StoredMarkers markers =
        readStoredMarkers(std::as_const(p.stored).Memory(), static_cast<std::size_t>(p.stored.Size()));
    facts.orientation = markers.orientation;
    facts.colourProfile = markers.colourProfile;

    p.stored.SetPosition(0);
    p.working->LoadJpeg(p.stored);
    facts.width = p.working->Width();
    facts.height = p.working->Height();
    // The stored picture as it loaded: the working image's record before the
    // re-encoding gives it a fresh one.
    p.storedImage->ShareFrom(*p.working);
    if (stages && stages->storedLoaded)
        stages->storedLoaded(p);

    reencode(*p.working, p.shrunk);
    facts.madeUpPixels = p.working->MadeUpPixels();
    facts.shrunkBytes = p.shrunk.Size();
    p.shrunk.SetPosition(0);
    p.result->LoadJpeg(p.shrunk);
    facts.shrunkWidth = p.result->Width();
    facts.shrunkHeight = p.result->Height();
    // For example, 1200 x 1600 is 1,920,000 pixels and is decoded ahead, while 6000 x 4000 is
    // 24,000,000 pixels and is left to the box. The 64-bit product keeps large sizes from
    // overflowing.
    if (work.decodeShrunk && std::int64_t{facts.shrunkWidth} * facts.shrunkHeight <= kShrunkDecodedAheadPixels)
        p.result->EnsureBitmap();
    if (stages && stages->shrunk)
        stages->shrunk(p);
}

std::int64_t rowPicturesCost(const TMemoryStream& stored, const RowWork& work)
{
    const StoredMarkers markers = readStoredMarkers(stored.Memory(), static_cast<std::size_t>(stored.Size()));
    // Decoded to three bytes a pixel (one for grey); what the frame header
    // does not give counts as nothing beyond the bytes.
    const std::int64_t pixels = std::int64_t{markers.frameWidth} * markers.frameHeight;
    const std::int64_t decoded = pixels * (markers.frameComponents == 1 ? 1 : 3);
    const bool shrunkDecoded = work.decodeShrunk && pixels <= kShrunkDecodedAheadPixels;
    // For example, a colour frame of 2000 x 1500 stored in 400,000 bytes decodes to 9,000,000
    // bytes. With decodeShrunk the cost is 800,000 + 18,000,000; without it, 800,000 + 9,000,000.
    return stored.Size() * 2 + decoded * (shrunkDecoded ? 2 : 1);
}

} // namespace dwindle
