// A statement set to large blob reads (the check program's listing) hands
// over the same bytes as one that reads in 16 KB pieces, for pictures whose
// ends fall before, on and after the 64 KB pieces' edges.

#include "db/PictureStore.h"
#include "tools/TestDatabase.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace dwindle {
namespace {

using tools::bytesOf;
using tools::ConnectedStore;
using tools::randomBytes;
using tools::TestDatabase;

// Sizes around one and two large pieces (65533 bytes) and the server's 64 KB
// buffer, and a picture of several pieces.
const std::vector<std::size_t> kSizes = {0, 1, 16384, 65532, 65533, 65534, 65535, 65536, 131066, 131067, 300001};

// Every picture of the listing, in its order, read with large reads on or off.
std::vector<Bytes> readPictures(TIBQuery& listing, bool large)
{
    std::vector<Bytes> pictures;
    listing.Close();
    listing.SetLargeBlobReads(large);
    listing.Open();
    while (!listing.Eof()) {
        TMemoryStream stream;
        listing.FieldByName("Image").SaveToStream(stream);
        pictures.push_back(bytesOf(stream));
        listing.Next();
    }
    listing.Close();
    return pictures;
}

TEST(LargeBlobReads, SameBytesAsTheWrittenPictures)
{
    TestDatabase hr;
    hr.setAutoCommit(false);
    std::vector<Bytes> written;
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        written.push_back(randomBytes(kSizes[i], static_cast<std::uint32_t>(i + 1)));
        // Names in the listing's order: "P00", "P01", ...
        const auto id = static_cast<std::int32_t>(i + 1);
        hr.addPortrait(id, "First", "P" + std::string(i < 10 ? "0" : "") + std::to_string(i), id, written.back());
    }
    hr.commit();

    ConnectedStore c(hr);
    EXPECT_EQ(readPictures(*c.qryImages(), true), written);
    EXPECT_EQ(readPictures(*c.qryImages(), false), written);
}

} // namespace
} // namespace dwindle
