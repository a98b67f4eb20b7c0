#pragma once
// An independent reference for the program's decode and re-encode:
// libjpeg-turbo's own command-line programs djpeg and cjpeg (Debian package
// libjpeg-turbo-progs), run as child processes on temporary files with the
// program's codec settings. They are built from the same library as the
// program, so their output is what the program must produce, pixel for pixel
// and byte for byte, also with the floating-point DCT.
//
// The decode, as djpeg does it:
//   djpeg -dct float [-colors 236 -dither fs] -pnm -outfile OUT IN
//   -dct float         the floating-point inverse DCT (djpeg's default is the
//                      integer one);
//   fancy upsampling and block smoothing: djpeg leaves both at libjpeg's
//                      default, on (only -nosmooth would turn upsampling off);
//   -colors 236        colour quantizing to 236 colours, for gray pictures
//                      always and for colour pictures with palette output;
//   -dither fs         Floyd-Steinberg dither (also djpeg's default);
//   two-pass quantizing stays on: djpeg turns it off only with -onepass or
//                      -fast. libjpeg quantizes gray output in one pass
//                      whatever that setting is.
// The PPM or PGM that djpeg writes holds the colours themselves: palette
// indices come out through the quantizer's colour map.
//
// The encode, as cjpeg does it:
//   cjpeg -quality Q -baseline -dct float [-progressive] -outfile OUT IN.ppm
//   from a PPM of red, green and blue samples (a gray picture goes in as three
//   equal channels, as the program encodes it); cjpeg starts from libjpeg's
//   defaults for RGB input, so YCbCr 4:2:0 with the standard Huffman tables
//   and a JFIF 1.01 header of aspect ratio 1:1;
//   -quality Q -baseline   jpeg_set_quality(Q, force-baseline on);
//   -dct float             the floating-point forward DCT;
//   -progressive           libjpeg's simple progression script, only for
//                          sources of more than one scan.

#include "core/Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dwindle::test {

// A picture as djpeg writes it (PPM or PGM, samples of 8 bits): rows from the
// top, each pixel red, green, blue or a single gray sample.
struct Samples {
    int width = 0;
    int height = 0;
    int channels = 0; // 3 or 1
    std::vector<std::uint8_t> data;
};

// The layout of a JPEG picture, read from its marker segments up to the first
// scan header, without libjpeg.
struct JpegLayout {
    int components = 0;          // of the frame
    bool progressive = false;    // a progressive frame (SOF2, SOF6, SOF10, SOF14)
    int firstScanComponents = 0; // of the first scan
    // Progressive, or sequential with a first scan that does not carry every
    // component: a picture of more than one scan.
    bool multipleScans() const { return progressive || firstScanComponents < components; }
};
JpegLayout readLayout(const Bytes& jpeg);

// The warnings that libjpeg gives while djpeg decodes the picture, every one
// in its order (djpeg at its highest trace level, where libjpeg prints all of
// them and not only the first): "Premature end of JPEG file", "Corrupt JPEG
// data: ...", and the like.
std::vector<std::string> djpegWarnings(const Bytes& jpeg);

// djpeg with the program's decoding settings. Quantizes to 236 colours when
// paletteOutput is on or the picture has one component.
Samples djpegDecode(const Bytes& jpeg, bool paletteOutput);

// A gray picture as three equal channels; an RGB picture as it is.
Samples toRgb(const Samples& picture);

// cjpeg from three-channel samples with the program's encoding settings.
Bytes cjpegEncode(const Samples& rgb, int quality, bool progressive);

// The reference shrink of a stored picture: djpeg, then cjpeg at quality,
// progressive exactly when the stored picture has more than one scan.
Bytes referenceShrink(const Bytes& stored, int quality = 40, bool paletteOutput = false);

// Where two pictures or two byte strings first differ, for a failure message;
// empty when they are equal.
std::string firstDifference(const Samples& actual, const Samples& expected);
std::string firstDifference(const Bytes& actual, const Bytes& expected);

} // namespace dwindle::test
