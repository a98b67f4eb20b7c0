/*
 * Keeps the program's picture formats in one function-local static list, seeded with four built-in
 * entries; registration appends, so readers see them in registration order.
 */
#include "PictureFormats.h"

namespace dwindle {
namespace {

std::vector<PictureFormat>& formats()
{
    static std::vector<PictureFormat> formats{
        {"wmf", "Metafiles"},
        {"emf", "Enhanced Metafiles"},
        {"ico", "Icons"},
        {"bmp", "Bitmaps"},
    };
    return formats;
}

} // namespace

const std::vector<PictureFormat>& registeredPictureFormats()
{
    return formats();
}

void registerFileFormat(const std::string& extension, const std::string& description)
{
    formats().push_back({extension, description});
}

} // namespace dwindle
