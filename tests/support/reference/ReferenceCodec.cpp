/*
 * Produces reference results with libjpeg-turbo's command-line tools: djpeg decodes a JPEG into
 * samples read back from a PNM file, and cjpeg encodes RGB samples. referenceShrink chains the
 * two, choosing a progressive encoding from the stored picture's scan layout. Every tool call
 * first checks that djpeg reports the release the program was built with, and runs in a temporary
 * directory that is removed afterwards. readLayout reads the frame and first scan headers straight
 * from the bytes. firstDifference describes where two pictures or byte strings first disagree, and
 * is empty when they match.
 */
#include "ReferenceCodec.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <jconfig.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace dwindle::test {
namespace {

// The second macro expands LIBJPEG_TURBO_VERSION before the first turns it into a string literal;
// a single # would yield the macro's name.
#define DWINDLE_TEXT(x) #x
#define DWINDLE_VERSION_TEXT(x) DWINDLE_TEXT(x)
// The libjpeg-turbo release whose headers the program was built with.
constexpr const char* kLibraryVersion = DWINDLE_VERSION_TEXT(LIBJPEG_TURBO_VERSION);

void writeFile(const QString& path, const std::string& head, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Checked once after both writes: a failed write leaves the stream failed, so either failure
    // throws.
    if (!out)
        throw std::runtime_error("cannot write " + path.toStdString());
}

Bytes readFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.toStdString());
    // The whole file as bytes; istreambuf_iterator reads unformatted and keeps whitespace bytes.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a program of libjpeg-turbo-progs and returns its standard error.
// djpeg ends with 2 when libjpeg warned (data cut short, for instance): the
// program ignores warnings too, so that counts as success where allowed.
std::string runTool(const QString& program, const QStringList& arguments, bool warningsAllowed)
{
    QProcess process;
    process.start(program, arguments);
    const std::string command = (program + " " + arguments.join(' ')).toStdString();
    if (!process.waitForStarted())
        throw std::runtime_error(command + ": cannot start (libjpeg-turbo-progs installed? scripts/install-deps.sh)");
    // The tools get no input here; closing standard input keeps a tool that reads it from waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        throw std::runtime_error(command + ": did not finish");
    const std::string errors = process.readAllStandardError().toStdString();
    const int code = process.exitCode();
    // A crash, or any exit code other than 0 (and 2 when warnings are allowed), throws with the
    // tool's standard error.
    if (process.exitStatus() != QProcess::NormalExit || !(code == 0 || (warningsAllowed && code == 2)))
        throw std::runtime_error(command + ": exit code " + std::to_string(code) + ": " + errors);
    return errors;
}

// djpeg and cjpeg must come from the libjpeg-turbo release the program uses:
// only then is the floating-point DCT the same on both sides.
void requireSameRelease()
{
    // Static, so djpeg -version runs once per test process; if it throws, the static stays
    // uninitialized and the next call tries again. runTool returns standard error, so the version
    // text is looked for there.
    static const std::string version = runTool("djpeg", {"-version"}, false);
    // The trailing space keeps a shorter release from matching a longer one: "version 3.0 " does
    // not occur in "version 3.0.1 ".
    const std::string wanted = std::string("version ") + kLibraryVersion + " ";
    if (version.find(wanted) == std::string::npos)
        throw std::runtime_error("djpeg reports \"" + version + "\", the program is built with libjpeg-turbo " +
                                 kLibraryVersion);
}

[[noreturn]] void failPnm()
{
    throw std::runtime_error("djpeg wrote no 8-bit PPM or PGM file");
}

// A PPM (P6) or PGM (P5) file of 8-bit samples, as djpeg writes it.
Samples parsePnm(const Bytes& file)
{
    std::size_t at = 0;
    auto skipSpace = [&] {
        // A '#' starts a comment that runs to the end of the line.
        while (at < file.size() && (std::isspace(file[at]) || file[at] == '#')) {
            if (file[at] == '#')
                while (at < file.size() && file[at] != '\n')
                    ++at;
            else
                ++at;
        }
    };
    auto number = [&] {
        skipSpace();
        if (at >= file.size() || !std::isdigit(file[at]))
            failPnm();
        int value = 0;
        // Digits stop being added once the value reaches 100000, so the int cannot overflow.
        while (at < file.size() && std::isdigit(file[at]) && value < 100000)
            value = value * 10 + (file[at++] - '0');
        return value;
    };
    if (file.size() < 2 || file[0] != 'P' || (file[1] != '6' && file[1] != '5'))
        failPnm();
    at = 2;
    Samples picture;
    picture.channels = file[1] == '6' ? 3 : 1;
    picture.width = number();
    picture.height = number();
    // Only 8-bit samples are accepted: the maximum sample value must be 255.
    if (number() != 255)
        failPnm();
    ++at; // the one white-space character before the samples
    // For a 120 by 90 P6 file this is 120 × 90 × 3 = 32400 bytes; any bytes after them are
    // ignored.
    const std::size_t size = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) *
                             static_cast<std::size_t>(picture.channels);
    if (file.size() < at + size)
        failPnm();
    picture.data.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                        file.begin() + static_cast<std::ptrdiff_t>(at + size));
    return picture;
}

} // namespace

JpegLayout readLayout(const Bytes& jpeg)
{
    JpegLayout layout;
    // Must begin with FF D8, the start-of-image marker, and hold at least 4 bytes.
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        throw std::runtime_error("not a JPEG picture");
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) { // extraneous bytes before a marker, which decoders pass over
            ++at;
            continue;
        }
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // The big-endian segment length counts its own two bytes but not the marker's, hence the
        // next marker at at + 2 + length.
        const std::size_t length = static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
        const std::size_t body = at + 4;
        // The SOF markers C0 to CF, leaving out C4, C8 and CC, which are not frame headers. In a
        // frame header's body, precision, height (2 bytes) and width (2 bytes) come before the
        // component count at offset 5.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && body + 6 <= jpeg.size()) {
            layout.components = jpeg[body + 5];
            // SOF2, SOF6, SOF10 and SOF14 are the progressive frames.
            layout.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        }
        // The first SOS ends the walk; its first body byte is the number of components in that
        // scan.
        if (marker == 0xDA) {
            if (body >= jpeg.size())
                break;
            layout.firstScanComponents = jpeg[body];
            return layout;
        }
        at += 2 + length;
    }
    // Reached when the bytes end before any scan header, for instance in a cut-off file.
    throw std::runtime_error("no scan header");
}

Samples djpegDecode(const Bytes& jpeg, bool paletteOutput)
{
    requireSameRelease();
    QTemporaryDir dir;
    const QString in = dir.filePath("in.jpg"), out = dir.filePath("out.pnm");
    writeFile(in, {}, jpeg.data(), jpeg.size());
    QStringList arguments{"-dct", "float"};
    // Grayscale pictures, and every picture when paletteOutput is set, are quantized to 236
    // colours with Floyd–Steinberg dithering; readLayout throws for bytes that are not JPEG.
    if (paletteOutput || readLayout(jpeg).components == 1)
        arguments << "-colors"
                  << "236"
                  << "-dither"
                  << "fs";
    arguments << "-pnm"
              << "-outfile" << out << in;
    // Exit code 2 is accepted: a decode that warned, such as one with data cut short, still yields
    // the picture.
    runTool("djpeg", arguments, true);
    return parsePnm(readFile(out));
}

std::vector<std::string> djpegWarnings(const Bytes& jpeg)
{
    requireSameRelease();
    QTemporaryDir dir;
    const QString in = dir.filePath("in.jpg");
    writeFile(in, {}, jpeg.data(), jpeg.size());
    // Three -debug flags make djpeg trace to standard error, which runTool returns; the decoded
    // file is not used.
    const std::string trace =
        runTool("djpeg", {"-debug", "-debug", "-debug", "-outfile", dir.filePath("out.pnm"), in}, true);
    // libjpeg's warning texts (jerror.h, JWRN_*), among the trace lines.
    static const char* const kWarnings[] = {"Premature end of JPEG file", "Corrupt JPEG data",
                                            "Inconsistent progression",   "Invalid SOS parameters",
                                            "Warning: unknown JFIF",      "Unknown Adobe color transform"};
    std::vector<std::string> warnings;
    std::istringstream lines(trace);
    // Every line is tested against each text, so a line holding two of the texts is added twice.
    for (std::string line; std::getline(lines, line);)
        for (const char* w : kWarnings)
            if (line.find(w) != std::string::npos)
                warnings.push_back(line);
    return warnings;
}

Samples toRgb(const Samples& picture)
{
    // Three-channel pictures come back unchanged; otherwise each sample becomes equal R, G and B,
    // so a gray 128 becomes 128,128,128.
    if (picture.channels == 3)
        return picture;
    Samples rgb = picture;
    rgb.channels = 3;
    rgb.data.clear();
    rgb.data.reserve(picture.data.size() * 3);
    for (const std::uint8_t v : picture.data)
        rgb.data.insert(rgb.data.end(), {v, v, v});
    return rgb;
}

Bytes cjpegEncode(const Samples& rgb, int quality, bool progressive)
{
    if (rgb.channels != 3)
        throw std::runtime_error("cjpeg is given three channels");
    requireSameRelease();
    QTemporaryDir dir;
    const QString in = dir.filePath("in.ppm"), out = dir.filePath("out.jpg");
    // The samples go to cjpeg as a binary PPM with maximum value 255, the header ahead of the
    // data.
    writeFile(in, "P6\n" + std::to_string(rgb.width) + " " + std::to_string(rgb.height) + "\n255\n", rgb.data.data(),
              rgb.data.size());
    // -baseline limits quantization tables to 8-bit values, and the float DCT matches
    // djpegDecode's.
    QStringList arguments{"-quality", QString::number(quality), "-baseline", "-dct", "float"};
    if (progressive)
        arguments << "-progressive";
    arguments << "-outfile" << out << in;
    runTool("cjpeg", arguments, false);
    return readFile(out);
}

Bytes referenceShrink(const Bytes& stored, int quality, bool paletteOutput)
{
    // Decodes, widens gray to RGB and re-encodes, progressive when the stored picture's layout
    // reports multipleScans.
    return cjpegEncode(toRgb(djpegDecode(stored, paletteOutput)), quality, readLayout(stored).multipleScans());
}

std::string firstDifference(const Samples& actual, const Samples& expected)
{
    std::ostringstream text;
    if (actual.width != expected.width || actual.height != expected.height || actual.channels != expected.channels) {
        text << "size " << actual.width << "x" << actual.height << "x" << actual.channels << " instead of "
             << expected.width << "x" << expected.height << "x" << expected.channels;
        return text.str();
    }
    const std::size_t channels = static_cast<std::size_t>(actual.channels);
    std::size_t differing = 0, first = 0;
    // Compares pixel by pixel, counting the differing pixels and remembering the index of the
    // first one.
    for (std::size_t i = 0; i < actual.data.size(); i += channels) {
        bool same = true;
        for (std::size_t c = 0; c < channels; ++c)
            same = same && actual.data[i + c] == expected.data[i + c];
        if (!same && differing++ == 0)
            first = i / channels;
    }
    if (differing == 0)
        return {};
    auto pixel = [&](const Samples& s) {
        std::string p;
        for (std::size_t c = 0; c < channels; ++c)
            p += (c ? "," : "") + std::to_string(s.data[first * channels + c]);
        return p;
    };
    const auto width = static_cast<std::size_t>(actual.width);
    // The pixel index splits into x and y by the width: index 250 in a 120-wide picture is x 10, y
    // 2.
    text << differing << " pixels differ; the first at x " << first % width << ", y " << first / width << ": "
         << pixel(actual) << " instead of " << pixel(expected);
    return text.str();
}

std::string firstDifference(const Bytes& actual, const Bytes& expected)
{
    std::size_t i = 0;
    // Finds the length of the common prefix.
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    // Empty only when both were matched to their ends; when one is a prefix of the other, the
    // offset is the shorter length, for example 10 for 10 bytes against 12.
    if (i == actual.size() && i == expected.size())
        return {};
    std::ostringstream text;
    text << actual.size() << " bytes against " << expected.size() << "; the first difference at offset " << i;
    return text.str();
}

} // namespace dwindle::test
