#pragma once
// The program's JPEG image object: one picture held as JPEG bytes, as a decoded
// bitmap, or both, converted between the two with libjpeg.

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>

class QPainter;
class QRect;

namespace dwindle {

class TStream;
class TMemoryStream;

// A successful decode of a record's bytes with the setting that decides its
// bitmap.
struct TJPEGDecoded {
    bool PaletteOutput = false;
    QImage Bitmap;
    bool MadeUpPixels = false; // see TJPEGImage::MadeUpPixels
};

// JPEG bytes and the picture's size, shared by reference between image
// objects. Once a record has a byte buffer, its bytes and size are never
// altered; the one thing that changes is the cache of its last decode
// (LastDecode), which any holder may replace.
struct TJPEGData {
    std::unique_ptr<TMemoryStream> Data; // no buffer at all (null) differs from an empty one
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // The last successful decode of Data. Another holder that decodes with the
    // same settings takes these pixels (shared until written to) instead of
    // decoding the same bytes again: the batch run's working image and the
    // copy in the stored picture's box decode once between them. A failed
    // decode leaves nothing here, so each holder meets that failure itself.
    std::shared_ptr<const TJPEGDecoded> LastDecode;
};

// The codec settings of an image object that the program sets. Copied from
// the process-wide defaults when an object is created. The old platform's
// other settings (gray output, fast decoding, scale, block smoothing,
// incremental display) were never changed from their defaults; the codec
// applies those defaults as constants (JpegCodec.h).
struct TJPEGSettings {
    int Quality = 90;
    bool PaletteOutput = false;
    bool ProgressiveOutput = false;
};

// Fills the defaults record; called once at start-up, before any object exists,
// with the display's bits per pixel times its colour planes.
void initJpegDefaults(int displayBitsPerPixel);
const TJPEGSettings& jpegDefaults();

// Registers "jpeg" and "jpg" as "JPEG Image File" with the picture formats.
void registerJpegFormats();

// One picture held as JPEG bytes (a shared data record), as a decoded bitmap,
// or both. The settings are the object's own, copied from the defaults when
// it is created. Every failure is an exception: EJPEG ("JPEG error #%d") for
// the codec, EOutOfMemory for exhausted memory, EReadError for a short stream.
class TJPEGImage {
public:
    // Default settings (Quality 90), a fresh record without any byte buffer,
    // no bitmap.
    TJPEGImage();
    ~TJPEGImage();
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Takes every byte from the stream's position to its end as the picture's
    // JPEG bytes, in a fresh data record (other holders keep the old one), and
    // leaves the stream at its end. Drops the bitmap. With one byte or more the
    // header is read: Width and Height become the frame's, and
    // ProgressiveOutput is set from the header (on for a picture of more than
    // one scan), so the next Encode keeps the source's form. With no bytes
    // nothing is read and nothing raised; Width and Height are 0 and
    // ProgressiveOutput keeps its value. Quality never changes here. A failed
    // header read leaves the fresh record with the bytes, Width and Height 0;
    // OnChange is signalled only after a successful load.
    void LoadJpeg(TStream& stream);
    // EnsureJpeg, then writes the record's bytes, unchanged, at the stream's
    // position and advances it; nothing else is written.
    void SaveJpeg(TStream& stream);
    // The bitmap's size when one is held, otherwise the record's.
    std::int32_t Width() const noexcept;
    std::int32_t Height() const noexcept;
    // Used by Encode only, clamped to 1..100 there.
    int Quality() const noexcept { return settings_.Quality; }
    void SetQuality(int quality) noexcept { settings_.Quality = quality; }
    bool ProgressiveOutput() const noexcept { return settings_.ProgressiveOutput; }
    void SetProgressiveOutput(bool value) noexcept { settings_.ProgressiveOutput = value; }
    // The program sets palette output only in the process-wide defaults (for
    // a display of 8 bits or fewer); tests set it on one object to decode as
    // on such a display.
    bool PaletteOutput() const noexcept { return settings_.PaletteOutput; }
    void SetPaletteOutput(bool value) noexcept { settings_.PaletteOutput = value; }

    // Encodes only when the record has no byte buffer at all (a fresh object):
    // after any LoadJpeg, also one of zero bytes, it does nothing.
    void EnsureJpeg();
    // Decodes the held bytes into a bitmap when none is held; otherwise does
    // nothing. The bitmap is attached before decoding starts: a failed decode
    // keeps it (empty, or partly filled when the failure came after the first
    // row) and raises once; later calls find a bitmap and do not decode again.
    // A successful decode is remembered in the record, so another holder with
    // the same decode settings shares these pixels instead of decoding again.
    void EnsureBitmap();
    // Whether the held bitmap is not all the picture's own: its decode met
    // data that ended early or was corrupt, and libjpeg filled in what it
    // could not read (JpegGuard.h, madeUpPixels). False without a bitmap.
    bool MadeUpPixels() const noexcept { return bitmap_ && madeUpPixels_; }
    // Encodes the held bitmap into a fresh data record (other holders keep the
    // bytes they had) at Quality, baseline, or progressive when
    // ProgressiveOutput is on; the bitmap stays. Without a bitmap, or with an
    // empty one, the fresh record holds zero bytes and nothing is raised.
    void Encode();
    // Decodes when no bitmap is held (as EnsureBitmap), then copies the bitmap
    // into rect, scaled by whole rows and columns when the sizes differ.
    void DrawTo(QPainter& canvas, const QRect& rect);
    // What a picture box shows of the picture: its top-left part of the given
    // size (as far as the picture reaches), the picture drawn at its own size
    // from the box's top-left corner and clipped to the box. Given as 32-bit
    // pixels 0xffRRGGBB (QImage::Format_RGB32), the form in which a screen's
    // backing store takes it without conversion: the box keeps it and draws
    // it on every paint. It is a copy, or a read-only view of the display
    // bitmap's pixels that holds them itself; either stays valid whatever
    // happens to this object. A null image when nothing shows (a failed
    // decode left no pixels).
    // Without a bitmap of its own and without a shareable decode of the
    // record (TJPEGData::LastDecode), only what that part needs is decoded,
    // into a display bitmap; a part that covers the whole picture is decoded
    // as EnsureBitmap does. The display bitmap is neither Bitmap() nor shared:
    // Width and Height stay the picture's, and EnsureBitmap still decodes in
    // full. Failures come as from EnsureBitmap, once: a display bitmap that
    // failed stays attached and gives what it holds afterwards.
    QImage VisiblePart(const QSize& visible);
    // Takes the source's data record (one more reference) and a copy of its
    // bitmap, if any; settings are not copied (the copy's Quality is the
    // default). What the copy shows stays the same when the source later loads
    // or encodes.
    void ShareFrom(const TJPEGImage& source);
    // Always fails: "Cannot change the size of a JPEG image". Kept for the old
    // platform's interface of the image object; the program never calls it.
    void SetSize(int width, int height);

    // The held bitmap, or null. 24-bit pixels in blue-green-red order
    // (QImage::Format_BGR888) or 8-bit palette indices (QImage::Format_Indexed8).
    const QImage* Bitmap() const noexcept { return bitmap_.get(); }
    // The display bitmap of VisiblePart, or null: the decoded top-left part,
    // as jpeg::decodeCorner gives it (32-bit pixels, QImage::Format_RGB32,
    // for colour output).
    const QImage* DisplayBitmap() const noexcept { return display_.get(); }
    const std::shared_ptr<TJPEGData>& Data() const noexcept { return data_; }
    // Signalled at the end of a successful LoadJpeg. Kept for the old
    // platform's interface of the image object; nothing in the program
    // listens.
    std::function<void()> OnChange;

private:
    bool TakeLastDecode();
    // The bitmap VisiblePart takes its part from (the held one or the display
    // bitmap), decoding what is needed; part becomes the top-left part that
    // shows.
    const QImage& VisibleBitmap(const QSize& visible, QSize& part);

    std::shared_ptr<TJPEGData> data_;
    std::unique_ptr<QImage> bitmap_;
    bool madeUpPixels_ = false; // of bitmap_'s decode
    // VisiblePart's partial decode, and the top-left part of the picture it
    // stands for (the whole picture after a failed decode: it is not decoded
    // again).
    std::unique_ptr<QImage> display_;
    QSize displayCovers_;
    TJPEGSettings settings_;
};

} // namespace dwindle
