/*
 * Reads a run's picture listing over the store's shared statements: the constructor opens the
 * count and the listing, reads every id of qrySeveralPictures into a set and closes that
 * statement, and each accessor reads a column of the listing's current row by name. Only the
 * listing that still owns the cursors closes them.
 */
#include "PictureListing.h"

#include "IBQuery.h"

namespace dwindle {

PictureListing::PictureListing(TIBQuery& count, TIBQuery& images, TIBQuery& several, PicturePieces pieces, bool keyed)
    : count_(count), images_(images), keyed_(keyed)
{
    count_.Close();
    count_.Open();
    images_.Close();
    images_.SetLargeBlobReads(pieces == PicturePieces::Large);
    images_.Open();

    // Read to the end and closed here, so only the count and the listing stay open.
    several.Close();
    for (several.Open(); !several.Eof(); several.Next())
        severalPictures_.insert(several.FieldByName("ImageId").AsExactValue());
    several.Close();
}

std::int32_t PictureListing::count() const
{
    return count_.FieldByName("EmpCount").AsInteger();
}

bool PictureListing::atEnd() const
{
    return images_.Eof();
}

void PictureListing::next()
{
    images_.Next();
}

std::string PictureListing::type() const
{
    return images_.FieldByName("IMAGETYPE").AsString();
}

bool PictureListing::typeIsNull() const
{
    return images_.FieldByName("IMAGETYPE").IsNull();
}

std::string PictureListing::firstName() const
{
    return images_.FieldByName("FirstName").AsUtf8String();
}

std::string PictureListing::lastName() const
{
    return images_.FieldByName("LastName").AsUtf8String();
}

PictureId PictureListing::imageId() const
{
    return images_.FieldByName("ImageId").AsExactValue();
}

ExactValue PictureListing::imagesRow() const
{
    // An unkeyed listing has no IMAGES_ROW column, where FieldByName would throw, so it gives a
    // null value instead.
    return keyed_ ? images_.FieldByName("IMAGES_ROW").AsExactValue() : ExactValue();
}

bool PictureListing::pictureIsNull() const
{
    return images_.FieldByName("Image").IsNull();
}

void PictureListing::readPicture(TStream& stream) const
{
    images_.FieldByName("Image").SaveToStream(stream);
}

PictureListing::PictureListing(PictureListing&& other) noexcept
    : count_(other.count_), images_(other.images_), keyed_(other.keyed_), owner_(other.owner_),
      severalPictures_(std::move(other.severalPictures_))
{
    // Only the new listing closes the shared cursors.
    other.owner_ = false;
}

PictureListing::~PictureListing()
{
    if (!owner_)
        return;
    images_.Close();
    count_.Close();
}

} // namespace dwindle
