#pragma once
// The libjpeg work behind the image object: reading a header, decoding into
// a bitmap and encoding a bitmap, each over an in-memory buffer. Fatal codec
// errors raise EJPEG with libjpeg's message code (a picture beyond the scan
// limit raises EJPEG with a message of its own); exhausted memory raises
// EOutOfMemory.

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>

namespace dwindle {
class TMemoryStream;
}

namespace dwindle::jpeg {

// The most a decode may allocate for the picture: the bitmap plus the
// whole-picture buffers that libjpeg itself keeps for multi-scan pictures and
// for two-pass colour quantizing. Checked after the header is read and before
// libjpeg allocates, since Linux overcommits memory: an allocation far beyond
// what the machine has succeeds and the process is killed later.
inline constexpr std::uint64_t kDecodeBudget = std::uint64_t{1} << 30; // 1 GiB

// The most scans a decode goes through; a picture with more fails with
// EJPEG "JPEG error: the picture has more than 100 scans" when its
// decode starts. Every scan of a progressive picture is a pass over the whole
// picture, and a scan can be a few bytes long (one "end of band" run over
// every block), so a small file of many thousands of scans would keep the
// decoder busy for minutes. Ordinary progressive pictures have a few to a few
// dozen scans: libjpeg's own progression writes 10 for a colour picture and 6
// for a gray one. libjpeg has no message code for this, hence no "JPEG error
// #%d".
inline constexpr int kMaxScans = 100;

struct HeaderInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool multipleScans = false; // progressive, or sequential with one scan per component group
};

// Reads the header from the first byte, stopping at the first scan.
HeaderInfo readHeader(const std::uint8_t* data, std::size_t size);

// Every decode is at full size, with the floating-point inverse DCT, fancy
// upsampling and block smoothing, and quantizes (gray pictures always, colour
// ones with palette output) to 236 colours in two passes with Floyd-Steinberg
// dithering: the old platform's defaults, which the program never changes.
struct DecodeOptions {
    bool paletteOutput = false; // quantize colour pictures to a 236-colour palette
};

// Decodes into bitmap, which the caller has already attached to its object:
// it is replaced by an image of the output size (Format_BGR888, or
// Format_Indexed8 with the quantizer's palette) once decompression has
// started, and its rows are filled from the top. After a failure it keeps
// what it had: still empty when the failure came before decompression
// started, otherwise sized, with the rows not yet decoded set to zero.
// Returns whether the decode had to make up pixels (JpegGuard.h,
// madeUpPixels): the picture decoded, but not all of it from its data.
bool decode(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, QImage& bitmap);

// Decodes for display where only the top-left corner of the picture shows:
// bitmap gets at least the corner's rows and columns (as far as the picture
// reaches), each pixel of them the same colour as a full decode gives, and as
// little more as libjpeg allows: the rows below the corner are never decoded,
// and the columns to its right not either unless the output is quantized
// (then every column is decoded). Colour output comes as Format_RGB32, the
// form a screen takes as it is (four-component pictures as Format_BGR888);
// quantized output as decode gives it. Fails as decode does up to the first
// row; a fault met only further down the picture may pass unnoticed.
void decodeCorner(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, QSize corner,
                  QImage& bitmap);

// Encodes a 24-bit picture (Format_BGR888) as JFIF at quality (clamped to
// 1..100), baseline with the standard Huffman tables, or progressive with
// optimized tables, appending the bytes to out.
void encode(const QImage& bgr, int quality, bool progressive, TMemoryStream& out);

} // namespace dwindle::jpeg
