/*
 * Builds test JPEGs with libjpeg and edits them at the byte level. makeJpeg turns a JpegRecipe
 * into compressor settings and feeds the four-quadrant picture one row at a time, optionally noisy
 * and in the recipe's colour coding. It can then cut the result after a given number of scans.
 * listSegments walks the markers of finished bytes, and repeatLastScan, patchFrameSize and the
 * scan cut all work from its offsets. segment and exifOrientationSegment build new marker
 * segments, which withSegmentAfterHeader splices in after SOI and any APP0.
 */
#include "JpegFixtures.h"

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace dwindle::tools {
namespace {

// A fixture that libjpeg refuses is a broken test: libjpeg's standard error
// manager prints the message and ends the process.
class Encoder {
public:
    // The error manager is set before jpeg_create_compress, which already uses it. jpeg_mem_dest
    // makes libjpeg allocate the output buffer, which the destructor frees after destroying the
    // compressor.
    Encoder()
    {
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &buffer, &size);
    }
    ~Encoder()
    {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    // Copies the compressed bytes; valid only after jpeg_finish_compress has set size.
    std::vector<std::uint8_t> bytes() const { return {buffer, buffer + size}; }

    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

void addForeignSegments(jpeg_compress_struct& cinfo)
{
    // The explicit length keeps the embedded zero bytes, which a plain string literal constructor
    // would stop at.
    std::string exif("Exif\0\0MM\0*\0\0\0\x08\0\0", 16);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                      static_cast<unsigned>(exif.size()));
    // A 14-byte header plus 128 filler bytes gives a 142-byte APP2 payload.
    std::string icc("ICC_PROFILE\0\x01\x01", 14);
    icc.append(128, '\x11');
    jpeg_write_marker(&cinfo, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(icc.data()),
                      static_cast<unsigned>(icc.size()));
    const std::string comment = "made by the codec tests";
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                      static_cast<unsigned>(comment.size()));
}

// Plain ink amounts of a colour (0 = no ink), K taken out.
void toCmyk(Rgb c, JSAMPLE* out)
{
    // Example: red (255, 0, 0) gives mx 255 and C 0, M 255, Y 255, K 0. White gives all zero.
    // Black gives mx 0, so the mx guard leaves C, M and Y at 0 with K at 255.
    const int mx = std::max({c.r, c.g, c.b});
    const int k = 255 - mx;
    out[0] = static_cast<JSAMPLE>(mx ? (mx - c.r) * 255 / mx : 0);
    out[1] = static_cast<JSAMPLE>(mx ? (mx - c.g) * 255 / mx : 0);
    out[2] = static_cast<JSAMPLE>(mx ? (mx - c.b) * 255 / mx : 0);
    out[3] = static_cast<JSAMPLE>(k);
}

// A fixed pseudo-random offset in -amplitude..amplitude for a sample.
int noise(int x, int y, int channel, int amplitude)
{
    // The offset depends only on x, y and channel, so the same pixel gets the same noise in every
    // call and every run. With amplitude 2 the result is h % 5 - 2, in -2..2.
    if (amplitude == 0)
        return 0;
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(channel + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h % static_cast<std::uint32_t>(2 * amplitude + 1)) - amplitude;
}

// A valid progressive script of exactly n scans: the DC coefficients of all
// components in one scan, then the AC coefficients 1..63 of each component cut
// into bands, n - 1 bands in all, shared out in turn.
std::vector<jpeg_scan_info> scanScript(int components, int n)
{
    // Each component needs at least one band, and each band at least one of the 63 AC
    // coefficients. That bounds n - 1 to components..63 * components: for three components, 4..190
    // scans.
    if (n - 1 < components || n - 1 > 63 * components)
        throw std::invalid_argument("no script of that many scans");
    std::vector<jpeg_scan_info> script;
    jpeg_scan_info dc{};
    // Ss, Se, Ah and Al stay zero from value-initialisation: a DC-only first scan with no
    // successive approximation.
    dc.comps_in_scan = components;
    for (int c = 0; c < components; ++c)
        dc.component_index[c] = c;
    script.push_back(dc);
    for (int c = 0; c < components; ++c) {
        // The n - 1 bands go round the components, the first ones taking the remainder. Example: 3
        // components and n = 8 give 7 bands, split 3, 2 and 2. With 3 bands the ranges are 1..21,
        // 22..42 and 43..63, contiguous and covering all 63 coefficients.
        const int bands = (n - 1) / components + (c < (n - 1) % components ? 1 : 0);
        for (int b = 0; b < bands; ++b) {
            jpeg_scan_info ac{};
            ac.comps_in_scan = 1;
            ac.component_index[0] = c;
            ac.Ss = 1 + 63 * b / bands;
            ac.Se = 63 * (b + 1) / bands;
            script.push_back(ac);
        }
    }
    return script;
}

} // namespace

Rgb quadrantColour(int x, int y, int width, int height)
{
    // With width 37, width / 2 is 18, so columns 18..36 are right: on odd sizes the right and
    // bottom quadrants get the extra column or row.
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    if (!bottom)
        return right ? Rgb{0, 0, 255} : Rgb{255, 0, 0};
    return right ? Rgb{255, 255, 255} : Rgb{0, 255, 0};
}

std::vector<NamedRecipe> standardRecipes()
{
    std::vector<NamedRecipe> list;
    // Each entry is the default JpegRecipe with one change applied, so every source differs from
    // baseline420 in just what its lambda sets.
    auto add = [&](std::string name, auto change) {
        JpegRecipe r;
        change(r);
        list.push_back({std::move(name), r});
    };
    add("baseline420", [](JpegRecipe&) {});
    add("baseline422", [](JpegRecipe& r) { r.lumaH = 2, r.lumaV = 1; });
    add("baseline444", [](JpegRecipe& r) { r.lumaH = 1, r.lumaV = 1; });
    add("odd_size", [](JpegRecipe& r) { r.width = 37, r.height = 23; });
    add("progressive", [](JpegRecipe& r) { r.progressive = true; });
    add("non_interleaved", [](JpegRecipe& r) { r.nonInterleaved = true; });
    add("gray", [](JpegRecipe& r) { r.coding = Coding::Gray; });
    add("rgb_coded", [](JpegRecipe& r) { r.coding = Coding::RGB; });
    add("cmyk", [](JpegRecipe& r) { r.coding = Coding::CMYK; });
    add("cmyk_adobe_inverted", [](JpegRecipe& r) { r.coding = Coding::CMYKAdobeInverted; });
    add("ycck_adobe_inverted", [](JpegRecipe& r) { r.coding = Coding::YCCKAdobeInverted; });
    add("restart_markers", [](JpegRecipe& r) { r.restartRows = 1; });
    add("foreign_segments", [](JpegRecipe& r) { r.foreignSegments = true; });
    add("one_pixel", [](JpegRecipe& r) { r.width = 1, r.height = 1; });
    add("arithmetic", [](JpegRecipe& r) { r.arithmetic = true; });
    add("progressive_gray", [](JpegRecipe& r) { r.coding = Coding::Gray, r.progressive = true; });
    return list;
}

std::vector<std::uint8_t> makeJpeg(const JpegRecipe& recipe)
{
    Encoder enc;
    jpeg_compress_struct& cinfo = enc.cinfo;
    cinfo.image_width = static_cast<JDIMENSION>(recipe.width);
    cinfo.image_height = static_cast<JDIMENSION>(recipe.height);
    int components = 3;
    switch (recipe.coding) {
    case Coding::YCbCr:
    case Coding::RGB:
        cinfo.in_color_space = JCS_RGB;
        break;
    case Coding::Gray:
        cinfo.in_color_space = JCS_GRAYSCALE;
        components = 1;
        break;
    case Coding::CMYK:
    case Coding::CMYKAdobeInverted:
    case Coding::YCCKAdobeInverted:
        cinfo.in_color_space = JCS_CMYK;
        components = 4;
        break;
    }
    cinfo.input_components = components;
    // jpeg_set_defaults reads in_color_space and input_components, so both must be set before it.
    jpeg_set_defaults(&cinfo);
    // jpeg_set_colorspace resets the per-component settings, which is why the sampling factors are
    // written only after it.
    if (recipe.coding == Coding::RGB)
        jpeg_set_colorspace(&cinfo, JCS_RGB);
    if (recipe.coding == Coding::YCCKAdobeInverted)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    // libjpeg writes an Adobe segment for CMYK by default. Turning it off leaves plain CMYK with
    // nothing that declares inverted inks. The two inverted codings keep the segment and store
    // inverted samples below.
    if (recipe.coding == Coding::CMYK)
        cinfo.write_Adobe_marker = FALSE; // plain ink amounts, nothing says otherwise
    jpeg_set_quality(&cinfo, recipe.quality, TRUE);
    if (recipe.coding != Coding::Gray) {
        cinfo.comp_info[0].h_samp_factor = recipe.lumaH;
        cinfo.comp_info[0].v_samp_factor = recipe.lumaV;
    }
    // jpeg_simple_progression builds its script from the component count set above.
    if (recipe.progressive)
        jpeg_simple_progression(&cinfo);
    std::vector<jpeg_scan_info> script;
    // An exact scan count replaces any simple-progression script. cinfo.scan_info points into
    // script, so script must outlive jpeg_finish_compress, which its function scope ensures.
    if (recipe.scans > 0) {
        script = scanScript(cinfo.num_components, recipe.scans);
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    // The fields are comps_in_scan, component_index[4], Ss, Se, Ah, Al. One full-spectrum scan per
    // component makes a sequential, non-interleaved file. This overrides any script set above, and
    // scans must stay alive until compression ends.
    jpeg_scan_info scans[4];
    if (recipe.nonInterleaved) {
        for (int i = 0; i < cinfo.num_components; ++i)
            scans[i] = jpeg_scan_info{1, {i, 0, 0, 0}, 0, 63, 0, 0};
        cinfo.scan_info = scans;
        cinfo.num_scans = cinfo.num_components;
    }
    cinfo.arith_code = recipe.arithmetic ? TRUE : FALSE;
    cinfo.restart_in_rows = recipe.restartRows;
    if (recipe.foreignSegments) {
        // Density unit 1 means dots per inch, so this writes 72 x 72 dpi into the JFIF header.
        cinfo.density_unit = 1;
        cinfo.X_density = 72;
        cinfo.Y_density = 72;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // Markers go in after jpeg_start_compress has written the headers and before the first
    // scanline, the only window libjpeg allows for jpeg_write_marker.
    if (recipe.foreignSegments)
        addForeignSegments(cinfo);

    std::vector<JSAMPLE> row(static_cast<std::size_t>(recipe.width) * static_cast<std::size_t>(components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < recipe.width; ++x) {
            Rgb c = quadrantColour(x, y, recipe.width, recipe.height);
            c = {c.r + noise(x, y, 0, recipe.noise), c.g + noise(x, y, 1, recipe.noise),
                 c.b + noise(x, y, 2, recipe.noise)};
            // The noise can push a channel past 0..255; it is clamped before conversion.
            c = {std::clamp(c.r, 0, 255), std::clamp(c.g, 0, 255), std::clamp(c.b, 0, 255)};
            JSAMPLE* p = &row[static_cast<std::size_t>(x * components)];
            switch (recipe.coding) {
            case Coding::YCbCr:
            case Coding::RGB:
                p[0] = static_cast<JSAMPLE>(c.r), p[1] = static_cast<JSAMPLE>(c.g), p[2] = static_cast<JSAMPLE>(c.b);
                break;
            case Coding::Gray:
                // Luma weights in thousandths, with 500 added for rounding: red 255 gives (76245 +
                // 500) / 1000 = 76.
                p[0] = static_cast<JSAMPLE>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
                break;
            case Coding::CMYK:
                toCmyk(c, p);
                break;
            case Coding::CMYKAdobeInverted:
            case Coding::YCCKAdobeInverted:
                toCmyk(c, p);
                for (int i = 0; i < 4; ++i)
                    p[i] = static_cast<JSAMPLE>(255 - p[i]);
                break;
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> bytes = enc.bytes();
    // The cut comes at the (scansKept + 1)-th SOS, counting from zero. With scansKept 2 the third
    // SOS is where bytes end, leaving two complete scans and no EOI. With fewer SOS markers than
    // that nothing is cut.
    if (recipe.scansKept > 0) {
        int seen = 0;
        for (const Segment& s : listSegments(bytes))
            if (s.marker == 0xDA && seen++ == recipe.scansKept) {
                bytes.resize(s.offset);
                break;
            }
    }
    return bytes;
}

std::vector<Segment> listSegments(const std::vector<std::uint8_t>& jpeg)
{
    std::vector<Segment> list;
    // Assumes the bytes start with SOI; the SOI itself is never listed.
    std::size_t i = 2; // after SOI
    const std::size_t n = jpeg.size();
    while (i + 1 < n) {
        if (jpeg[i] != 0xFF) { // entropy-coded data: find the next marker
            ++i;
            continue;
        }
        const std::uint8_t m = jpeg[i + 1];
        // Inside entropy-coded data, FF 00 is a stuffed byte and FF FF is fill. Restart markers
        // carry no length, so they are listed with length 0 and stepped over.
        if (m == 0x00 || m == 0xFF || (m >= 0xD0 && m <= 0xD7)) { // stuffing, fill, restart
            if (m >= 0xD0 && m <= 0xD7)
                list.push_back({i, m, 0});
            i += (m == 0xFF) ? 1 : 2;
            continue;
        }
        if (m == 0xD9) {
            list.push_back({i, m, 0});
            break;
        }
        // A marker whose length bytes run past the end stops the walk.
        if (i + 3 >= n)
            break;
        const std::size_t len = static_cast<std::size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
        list.push_back({i, m, len});
        // The length counts itself but not FF and the marker. An APP0 at offset 2 with length 16
        // moves i to 20. After an SOS this lands at the start of its entropy data, which the byte
        // scan above then crosses.
        i += 2 + len;
    }
    return list;
}

std::vector<std::uint8_t> repeatLastScan(const std::vector<std::uint8_t>& jpeg, int copies)
{
    // Only the last SOS and EOI offsets matter. Without an SOS, or with EOI missing or before it,
    // there is nothing to repeat.
    const auto segments = listSegments(jpeg);
    std::size_t lastScan = 0, end = 0;
    for (const Segment& s : segments) {
        if (s.marker == 0xDA)
            lastScan = s.offset;
        if (s.marker == 0xD9)
            end = s.offset;
    }
    if (lastScan == 0 || end <= lastScan)
        throw std::runtime_error("no scan before the end of image");
    // The output holds the bytes up to EOI, then copies more instances of the last scan, then EOI
    // and anything after it. copies 0 returns the input unchanged.
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    out.reserve(jpeg.size() + (end - lastScan) * static_cast<std::size_t>(copies));
    for (int i = 0; i < copies; ++i)
        out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(lastScan),
                   jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(end), jpeg.end());
    return out;
}

void patchFrameSize(std::vector<std::uint8_t>& jpeg, int width, int height)
{
    for (const Segment& s : listSegments(jpeg)) {
        // The baseline, extended, progressive and the two arithmetic frame headers share one
        // layout. FF, marker, two length bytes and the precision byte come first, so height sits
        // at offsets 5..6 and width at 7..8, big-endian. Only the first such header is patched.
        if (s.marker == 0xC0 || s.marker == 0xC1 || s.marker == 0xC2 || s.marker == 0xC9 || s.marker == 0xCA) {
            jpeg[s.offset + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[s.offset + 6] = static_cast<std::uint8_t>(height);
            jpeg[s.offset + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[s.offset + 8] = static_cast<std::uint8_t>(width);
            return;
        }
    }
    throw std::runtime_error("no frame header");
}

std::vector<std::uint8_t> segment(std::uint8_t marker, const std::string& payload)
{
    // The length field counts its own two bytes, so the payload can be at most 65533 bytes. A
    // 14-byte payload gives length 16: FF marker 00 10.
    const std::size_t length = payload.size() + 2;
    if (length > 0xFFFF)
        throw std::runtime_error("a segment holds at most 65533 bytes");
    std::vector<std::uint8_t> out(4 + payload.size());
    out[0] = 0xFF;
    out[1] = marker;
    out[2] = static_cast<std::uint8_t>(length >> 8);
    out[3] = static_cast<std::uint8_t>(length);
    std::copy(payload.begin(), payload.end(), out.begin() + 4);
    return out;
}

std::vector<std::uint8_t> exifOrientationSegment(int orientation, bool bigEndian)
{
    auto u16 = [&](unsigned v) {
        return bigEndian ? std::string{static_cast<char>(v >> 8), static_cast<char>(v)}
                         : std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    auto u32 = [&](unsigned v) { return bigEndian ? u16(v >> 16) + u16(v) : u16(v) + u16(v >> 16); };
    std::string tiff = bigEndian ? "MM" : "II";
    // The TIFF header is the byte-order mark, 42, and the offset 8 of the first directory.
    tiff += u16(42) + u32(8);                                 // the first directory right after the header
    tiff += u16(1);                                           // one entry
    // Each directory entry is 12 bytes: tag, type, count and a four-byte value field. The whole
    // TIFF part is 8 + 2 + 12 + 4 = 26 bytes, making a 36-byte segment.
    tiff += u16(0x0112) + u16(3) + u32(1);                    // orientation, SHORT, one value
    tiff += u16(static_cast<unsigned>(orientation)) + u16(0); // the value, left-justified in four bytes
    tiff += u32(0);                                           // no next directory
    return segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

std::vector<std::uint8_t> withSegmentAfterHeader(std::vector<std::uint8_t> jpeg,
                                                 const std::vector<std::uint8_t>& segment)
{
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        throw std::runtime_error("not a JPEG picture");
    std::size_t at = 2;
    // A JFIF APP0 right after SOI is skipped by its length field: length 16 puts the insert at 2 +
    // 2 + 16 = 20. Any other marker there leaves the insert right after SOI.
    if (jpeg.size() >= 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0)
        at += 2 + static_cast<std::size_t>(jpeg[4] << 8 | jpeg[5]);
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
    return jpeg;
}

} // namespace dwindle::tools
