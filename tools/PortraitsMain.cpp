// dwindle-portraits: writes the first N portraits of a seeded set as JPEG files
// (portrait-0000.jpg ...) into a folder, and prints each file's size.
//   dwindle-portraits FOLDER N [SEED]
#include "Portrait.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

// Writes portraits 0 to N-1 of the set named by SEED (1 when omitted) into FOLDER, each chosen by
// portraitSpec and encoded by makePortrait, and prints each file's name, size, quality and
// texture. A wrong argument count exits with 2. Any exception exits with 1 after its message is
// printed, whether an unparsable N or SEED thrown by std::stoi or std::stoull, or a failed write.
// A count of zero or less writes nothing. Index 7 gives portrait-0007.jpg, and name + 1 drops the
// leading slash when printing.
int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s FOLDER N [SEED]\n", argv[0]);
        return 2;
    }
    try {
        const std::string folder = argv[1];
        const int count = std::stoi(argv[2]);
        const std::uint64_t seed = argc == 4 ? std::stoull(argv[3]) : 1;
        for (int i = 0; i < count; ++i) {
            const auto recipe = dwindle::tools::portraitSpec(seed, i);
            const auto bytes = dwindle::tools::makePortrait(recipe);
            char name[64];
            std::snprintf(name, sizeof name, "/portrait-%04d.jpg", i);
            std::ofstream out(folder + name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out)
                throw std::runtime_error("cannot write " + folder + name);
            std::printf("%s %dx%d q%d texture %.2f: %zu bytes\n", name + 1, recipe.width, recipe.height, recipe.quality,
                        recipe.texture, bytes.size());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dwindle-portraits: %s\n", e.what());
        return 1;
    }
    return 0;
}
