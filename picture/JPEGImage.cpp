#include "JPEGImage.h"

#include "JpegCodec.h"
#include "PictureFormats.h"
#include "PixelBuffers.h"
#include "core/Exceptions.h"
#include "core/Stream.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace dwindle {

namespace {

// The 24-bit copy the encoder takes of a bitmap in another format. Palette
// bitmaps (the decoder's 8-bit output) are expanded into a pooled buffer, so
// that encoding them leaves no large block on the heap; a null image when the
// memory cannot be had.
QImage toBgr(const QImage& source)
{
    if (source.format() != QImage::Format_Indexed8)
        return source.convertToFormat(QImage::Format_BGR888);
    QImage copy = allocateBitmap(source.width(), source.height(), QImage::Format_BGR888);
    if (copy.isNull())
        return copy;
    // Every index maps to its three bytes: those beyond the palette to black.
    uchar bgr[256][3] = {};
    const QList<QRgb> palette = source.colorTable();
    for (qsizetype i = 0; i < palette.size() && i < 256; ++i) {
        bgr[i][0] = static_cast<uchar>(qBlue(palette[i]));
        bgr[i][1] = static_cast<uchar>(qGreen(palette[i]));
        bgr[i][2] = static_cast<uchar>(qRed(palette[i]));
    }
    const int width = source.width();
    for (int y = 0; y < source.height(); ++y) {
        const uchar* in = source.constScanLine(y);
        uchar* out = copy.scanLine(y);
        for (int x = 0; x < width; ++x, out += 3) {
            const uchar* c = bgr[in[x]];
            out[0] = c[0];
            out[1] = c[1];
            out[2] = c[2];
        }
    }
    return copy;
}

// The part of a bitmap as 32-bit pixels 0xffRRGGBB (QImage::Format_RGB32),
// the same colours as the bitmap, converted here row by row: a painter
// drawing a 24-bit or palette bitmap onto a 32-bit surface converts it on
// every paint, in pieces on Qt's worker threads. A null image for an empty
// part.
QImage toRgb32(const QImage& source, const QRect& part)
{
    if (part.isEmpty())
        return QImage();
    if (source.format() != QImage::Format_BGR888 && source.format() != QImage::Format_Indexed8)
        return source.copy(part).convertToFormat(QImage::Format_RGB32);
    QImage shown(part.size(), QImage::Format_RGB32);
    if (shown.isNull())
        throw std::bad_alloc();
    const bool bgr = source.format() == QImage::Format_BGR888;
    // Every index maps to a colour: those beyond the palette to black.
    QRgb palette[256];
    if (!bgr) {
        const QList<QRgb> table = source.colorTable();
        for (int i = 0; i < 256; ++i)
            palette[i] = i < table.size() ? (table[i] | 0xff000000u) : qRgb(0, 0, 0);
    }
    const uchar* in = source.constBits() + static_cast<qsizetype>(part.top()) * source.bytesPerLine();
    uchar* outRow = shown.bits();
    const int width = part.width();
    for (int y = 0; y < part.height(); ++y, in += source.bytesPerLine(), outRow += shown.bytesPerLine()) {
        auto* out = reinterpret_cast<QRgb*>(outRow);
        if (bgr) {
            const uchar* p = in + 3 * part.left();
            int x = 0;
            if constexpr (std::endian::native == std::endian::little) {
                // Four bytes from a pixel's first read as one word are blue,
                // green, red and the next pixel's blue: the word with that
                // last byte set to 0xff is the pixel. The last pixel of a row
                // is done byte by byte, so nothing is read past the bitmap.
                for (; x + 1 < width; ++x, p += 3) {
                    QRgb word;
                    std::memcpy(&word, p, sizeof word);
                    out[x] = word | 0xff000000u;
                }
            }
            for (; x < width; ++x, p += 3)
                out[x] = 0xff000000u | (QRgb{p[2]} << 16) | (QRgb{p[1]} << 8) | QRgb{p[0]};
        } else {
            const uchar* p = in + part.left();
            for (int x = 0; x < width; ++x)
                out[x] = palette[p[x]];
        }
    }
    return shown;
}

} // namespace

namespace {

TJPEGSettings& defaultsRecord() noexcept
{
    static TJPEGSettings defaults;
    return defaults;
}

// Runs codec work, turning a failed allocation of our own into the program's
// out-of-memory failure.
template <class Work>
void withMemoryFailure(Work&& work)
{
    try {
        work();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
}

jpeg::DecodeOptions optionsOf(const TJPEGSettings& settings) noexcept
{
    jpeg::DecodeOptions options;
    options.paletteOutput = settings.PaletteOutput;
    return options;
}

const std::uint8_t* bytesOf(const TJPEGData& data) noexcept
{
    return data.Data ? data.Data->Memory() : nullptr;
}

std::size_t sizeOf(const TJPEGData& data) noexcept
{
    return data.Data ? static_cast<std::size_t>(data.Data->Size()) : 0;
}

} // namespace

void initJpegDefaults(int displayBitsPerPixel)
{
    TJPEGSettings defaults;
    defaults.PaletteOutput = displayBitsPerPixel <= 8;
    defaultsRecord() = defaults;
}

const TJPEGSettings& jpegDefaults()
{
    return defaultsRecord();
}

void registerJpegFormats()
{
    static const bool registered = [] {
        registerFileFormat("jpeg", "JPEG Image File");
        registerFileFormat("jpg", "JPEG Image File");
        return true;
    }();
    (void)registered;
}

TJPEGImage::TJPEGImage() : data_(std::make_shared<TJPEGData>()), settings_(jpegDefaults()) {}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::LoadJpeg(TStream& stream)
{
    const std::int64_t count = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
    bitmap_.reset();
    display_.reset();
    // The record holds the stream's bytes; a memory stream's whole content is
    // shared with it rather than copied (neither changes them from now on).
    // A stream that delivers fewer bytes than it announced leaves the record
    // with the bytes it did deliver.
    const auto wanted = static_cast<std::size_t>(count);
    withMemoryFailure([&] {
        data_ = std::make_shared<TJPEGData>();
        data_->Data = std::make_unique<TMemoryStream>();
        data_->Data->WriteShared(stream.ReadShared(wanted));
    });
    if (sizeOf(*data_) != wanted)
        throw EReadError("Stream read error");
    if (count > 0) {
        const jpeg::HeaderInfo header = jpeg::readHeader(bytesOf(*data_), sizeOf(*data_));
        data_->Width = header.width;
        data_->Height = header.height;
        settings_.ProgressiveOutput = header.multipleScans;
    }
    if (OnChange)
        OnChange();
}

void TJPEGImage::SaveJpeg(TStream& stream)
{
    EnsureJpeg();
    if (data_->Data)
        stream.WriteShared(data_->Data->Bytes());
}

std::int32_t TJPEGImage::Width() const noexcept
{
    return bitmap_ ? bitmap_->width() : data_->Width;
}

std::int32_t TJPEGImage::Height() const noexcept
{
    return bitmap_ ? bitmap_->height() : data_->Height;
}

void TJPEGImage::EnsureJpeg()
{
    if (!data_->Data)
        Encode();
}

// Takes the record's last decode as the bitmap when it was made with the same
// settings.
bool TJPEGImage::TakeLastDecode()
{
    if (!data_->LastDecode || data_->LastDecode->PaletteOutput != settings_.PaletteOutput)
        return false;
    bitmap_ = std::make_unique<QImage>(data_->LastDecode->Bitmap);
    madeUpPixels_ = data_->LastDecode->MadeUpPixels;
    return true;
}

void TJPEGImage::EnsureBitmap()
{
    if (bitmap_ || TakeLastDecode())
        return;
    // Attached before decoding: a picture that fails to decode keeps this
    // empty (or partly filled) bitmap and is not decoded again.
    bitmap_ = std::make_unique<QImage>();
    madeUpPixels_ = false;
    const jpeg::DecodeOptions options = optionsOf(settings_);
    // A record without any buffer decodes like zero bytes: error 42.
    withMemoryFailure([&] { madeUpPixels_ = jpeg::decode(bytesOf(*data_), sizeOf(*data_), options, *bitmap_); });
    if (data_->Data)
        data_->LastDecode =
            std::make_shared<const TJPEGDecoded>(TJPEGDecoded{settings_.PaletteOutput, *bitmap_, madeUpPixels_});
}

void TJPEGImage::Encode()
{
    display_.reset(); // it showed the bytes that the encoding replaces
    // Never write into a record that another object may hold.
    withMemoryFailure([&] {
        data_ = std::make_shared<TJPEGData>();
        data_->Data = std::make_unique<TMemoryStream>();
    });
    if (!bitmap_ || bitmap_->width() == 0 || bitmap_->height() == 0)
        return;
    data_->Width = bitmap_->width();
    data_->Height = bitmap_->height();
    withMemoryFailure([&] {
        // The codec takes 24-bit rows; a palette bitmap is expanded into a copy.
        if (bitmap_->format() == QImage::Format_BGR888) {
            jpeg::encode(*bitmap_, settings_.Quality, settings_.ProgressiveOutput, *data_->Data);
        } else {
            const QImage copy = toBgr(*bitmap_);
            if (copy.isNull())
                throw EOutOfMemory("Out of memory");
            jpeg::encode(copy, settings_.Quality, settings_.ProgressiveOutput, *data_->Data);
        }
    });
}

void TJPEGImage::DrawTo(QPainter& canvas, const QRect& rect)
{
    EnsureBitmap();
    if (bitmap_->isNull() || rect.isEmpty())
        return;
    if (rect.size() == bitmap_->size()) {
        canvas.drawImage(rect.topLeft(), *bitmap_);
        return;
    }
    // Scaled by repeating or dropping whole rows and columns.
    const bool smooth = canvas.testRenderHint(QPainter::SmoothPixmapTransform);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.drawImage(rect, *bitmap_);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

const QImage& TJPEGImage::VisibleBitmap(const QSize& visible, QSize& part)
{
    const QSize whole(Width(), Height());
    part = visible.expandedTo(QSize(1, 1)).boundedTo(whole);
    if (bitmap_ || (!display_ && (part == whole || TakeLastDecode()))) {
        EnsureBitmap();
        return *bitmap_;
    }
    if (!display_ || displayCovers_.boundedTo(part) != part) {
        // Attached before decoding, standing for the whole picture until the
        // decode has succeeded: a failure is met once.
        display_ = std::make_unique<QImage>();
        displayCovers_ = whole;
        const jpeg::DecodeOptions options = optionsOf(settings_);
        const QSize corner = part;
        withMemoryFailure([&] { jpeg::decodeCorner(bytesOf(*data_), sizeOf(*data_), options, corner, *display_); });
        displayCovers_ = part;
    }
    return *display_;
}

QImage TJPEGImage::VisiblePart(const QSize& visible)
{
    QSize part;
    const QImage& bitmap = VisibleBitmap(visible, part);
    const QRect shows = QRect(QPoint(0, 0), part).intersected(bitmap.rect());
    QImage shown;
    withMemoryFailure([&] {
        if (bitmap.format() != QImage::Format_RGB32) {
            shown = toRgb32(bitmap, shows);
            return;
        }
        if (shows.isEmpty())
            return;
        // The display bitmap is in that form already: the part is a
        // read-only view of its rows, which keeps the pixels alive.
        auto pixels = std::make_unique<QImage>(bitmap);
        shown = QImage(
            pixels->constBits(), shows.width(), shows.height(), pixels->bytesPerLine(), QImage::Format_RGB32,
            [](void* kept) { delete static_cast<QImage*>(kept); }, pixels.get());
        if (shown.isNull())
            throw std::bad_alloc();
        pixels.release();
    });
    return shown;
}

void TJPEGImage::ShareFrom(const TJPEGImage& source)
{
    if (&source == this)
        return;
    data_ = source.data_;
    // QImage copies share their pixels until one of them is written to.
    bitmap_ = source.bitmap_ ? std::make_unique<QImage>(*source.bitmap_) : nullptr;
    madeUpPixels_ = source.madeUpPixels_;
    display_.reset();
}

void TJPEGImage::SetSize(int, int)
{
    throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

} // namespace dwindle
