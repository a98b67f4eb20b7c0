#pragma once
// The rows of a run from the picture listing of a connected store
// (db/PictureListing.h), which each open() executes anew on the store's
// shared statements; the listing's cursors close when the source goes.

#include "RowSource.h"
#include "db/BlobPieces.h"
#include "db/PictureListing.h"

#include <optional>

namespace dwindle {

class PictureStore;

class ListingSource final : public RowSource {
public:
    // Does not take ownership of the store, which must outlive the source.
    explicit ListingSource(PictureStore& store, PicturePieces pieces = PicturePieces::Window,
                           ListingRows rows = ListingRows::AsRun)
        : store_(store), pieces_(pieces), rows_(rows)
    {
    }

    void open() override;
    int count() const override;
    IdFacts idFacts(const PictureId& imageId) const override;
    bool atEnd() const override;
    ListedRow current() const override;
    void readPicture(TMemoryStream& stream) override;
    void next() override;

private:
    PictureStore& store_;
    PicturePieces pieces_;
    ListingRows rows_;
    std::optional<PictureListing> listing_;
};

} // namespace dwindle
