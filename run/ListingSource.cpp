#include "ListingSource.h"

#include "core/Exceptions.h"
#include "db/PictureStore.h"

namespace dwindle {

void ListingSource::open()
{
    listing_.reset();
    listing_.emplace(store_.openListing(pieces_));
}

int ListingSource::count() const
{
    return listing_->count();
}

const std::unordered_set<std::int32_t>& ListingSource::severalPictures() const
{
    return listing_->severalPictures();
}

bool ListingSource::atEnd() const
{
    return listing_->atEnd();
}

ListedRow ListingSource::current() const
{
    ListedRow row;
    row.imageId = listing_->imageId();
    row.firstName = listing_->firstName();
    row.lastName = listing_->lastName();
    row.type = listing_->type();
    row.typeNull = listing_->typeIsNull();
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

void ListingSource::close()
{
    if (listing_)
        listing_->close();
}

} // namespace dwindle
