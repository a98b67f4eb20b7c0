// Writes the codec tests' sources, and damaged forms of them, into a folder:
// the seed corpus of the JPEG fuzz target.
#include "tools/JpegFixtures.h"
#include "tools/Portrait.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Writes the bytes under the name plus ".jpg", truncating any file already there, so running the
// tool again overwrites each seed instead of adding to it.
void writeSeed(const std::filesystem::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(folder / (name + ".jpg"), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    using namespace dwindle::tools;
    // Exactly one argument, the target folder, is accepted; any other count prints the usage and
    // exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Creates the folder and any missing parents; a folder that already exists is not an error.
    std::filesystem::create_directories(folder);
    int count = 0;
    for (const NamedRecipe& r : standardRecipes()) {
        JpegRecipe small = r.recipe;
        const auto bytes = makeJpeg(small);
        writeSeed(folder, r.name, bytes);
        auto cut = bytes;
        // Keeps the first two thirds of the stream, rounded down by integer division: 900 bytes
        // become 600, so the picture's data ends partway through.
        cut.resize(bytes.size() * 2 / 3);
        writeSeed(folder, r.name + "_cut", cut);
        count += 2;
    }
    auto huge = makeJpeg({.width = 16, .height = 16, .progressive = true});
    // The frame header now claims 65500 x 65500 while the data still holds a 16x16 picture, a
    // header that promises far more than the bytes can give.
    patchFrameSize(huge, 65500, 65500);
    writeSeed(folder, "huge_progressive_header", huge);
    writeSeed(folder, "portrait", makePortrait({.width = 120, .height = 160, .quality = 85}));
    // Phone portraits: the Exif orientation in both byte orders.
    for (const bool big : {false, true})
        writeSeed(folder, big ? "oriented_motorola" : "oriented_intel",
                  withSegmentAfterHeader(makeJpeg({}), exifOrientationSegment(6, big)));
    // Counts the huge header, the portrait and the two oriented seeds written after the loop.
    count += 4;
    std::printf("%d seeds in %s\n", count, folder.c_str());
    return 0;
}
