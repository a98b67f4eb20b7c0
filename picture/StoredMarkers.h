#pragma once
// What a stored JPEG says of itself in the marker segments before its first
// scan, read from the bytes without decoding: the Exif orientation, which
// phones write instead of turning the pixels, whether an ICC colour profile
// rides along, and the frame's size. The re-encoding carries neither (it writes the JFIF
// segment alone), so the run keeps a picture that shows upright only because
// of its tag, and the check counts the profiles that a write drops.
//
// Never fails and never reads outside the bytes: a segment that is cut
// short, damaged or pointing past its end counts as no tag.

#include <cstddef>
#include <cstdint>

namespace dwindle {

struct StoredMarkers {
    // The Exif orientation of the picture, 1 to 8 as the Exif standard numbers
    // them (1: the pixels are upright as stored; 2 to 8: a viewer mirrors or
    // turns them); 0 without a readable tag.
    int orientation = 0;
    bool colourProfile = false; // an APP2 "ICC_PROFILE" segment
    // The first frame header's size and colour components, as its SOF
    // segment gives them; 0 without one. What a decode of the picture will
    // take in memory, before it is decoded.
    int frameWidth = 0;
    int frameHeight = 0;
    int frameComponents = 0;
};

// Reads the segments from the start-of-image marker up to the first scan
// (or the data's end). The first Exif segment counts, as viewers take it.
StoredMarkers readStoredMarkers(const std::uint8_t* data, std::size_t size) noexcept;

// The orientation in an Exif segment's TIFF structure (what follows
// "Exif\0\0"): tag 0x0112 of the first image file directory, in either byte
// order; 0 when the structure is cut short, points outside itself, or holds
// no orientation from 1 to 8.
int exifOrientation(const std::uint8_t* tiff, std::size_t size) noexcept;

} // namespace dwindle
