#include "ListingSource.h"

#include "core/Exceptions.h"
#include "db/PictureStore.h"

namespace dwindle {

void ListingSource::open()
{
    listing_.reset();
    listing_.emplace(store_.openListing(pieces_, rows_));
}

int ListingSource::count() const
{
    return listing_->count();
}

IdFacts ListingSource::idFacts(const PictureId& imageId) const
{
    IdFacts facts;
    facts.severalPictures = listing_->severalPictures().contains(imageId);
    return facts;
}

bool ListingSource::atEnd() const
{
    return listing_->atEnd();
}

ListedRow ListingSource::current() const
{
    // Every column is read whatever another's failure, so that a row passed
    // over by its type is passed over as the window would (it reads nothing
    // else of it), and a failure names what could be read of the person. The
    // first failure is kept, its column named as the site's tables name it.
    ListedRow row;
    row.typeRead = false;
    auto read = [&](const char* column, auto&& readColumn) {
        try {
            readColumn();
        } catch (...) {
            if (!row.columnFailure) {
                row.columnFailure = std::current_exception();
                row.unreadColumn = column;
            }
        }
    };
    read("PERSONS.LASTNAME", [&] { row.lastName = listing_->lastName(); });
    read("PERSONS.FIRSTNAME", [&] { row.firstName = listing_->firstName(); });
    read("IMAGES.IMAGETYPE", [&] {
        row.type = listing_->type();
        row.typeNull = listing_->typeIsNull();
        row.typeRead = true;
    });
    read("IMAGES.IMAGEID", [&] { row.imageId = listing_->imageId(); });
    read("IMAGES.IMAGE", [&] { row.pictureNull = listing_->pictureIsNull(); });
    read("IMAGES.RDB$DB_KEY", [&] { row.imagesRow = listing_->imagesRow(); });
    return row;
}

void ListingSource::readPicture(TMemoryStream& stream)
{
    listing_->readPicture(stream);
}

void ListingSource::next()
{
    listing_->next();
}

} // namespace dwindle
