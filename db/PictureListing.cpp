#include "PictureListing.h"

#include "IBQuery.h"
#include "PictureStore.h"

namespace dwindle {

PictureListing::PictureListing(PictureStore& store, PicturePieces pieces, ListingRows rows)
    : count_(*store.qryCount()), images_(rows == ListingRows::WithKeys ? *store.qryImagesKeyed() : *store.qryImages()),
      keyed_(rows == ListingRows::WithKeys)
{
    count_.Close();
    count_.Open();
    images_.Close();
    images_.SetLargeBlobReads(pieces == PicturePieces::Large);
    images_.Open();

    TIBQuery& several = *store.qrySeveralPictures();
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
    return keyed_ ? images_.FieldByName("IMAGES_ROW").AsExactValue() : ExactValue();
}

void PictureListing::readPicture(TStream& stream) const
{
    images_.FieldByName("Image").SaveToStream(stream);
}

void PictureListing::close()
{
    images_.Close();
    count_.Close();
}

} // namespace dwindle
