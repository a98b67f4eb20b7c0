#pragma once
// The picture listing as a run reads it: the count and the listing executed
// anew on the picture store's statements, in its open transaction, then the
// rows one at a time in the run's order (last name, first name), each read
// by the column names the run uses. The window's Run, dwindle-check and the
// benchmarks read the listing here and nowhere else; the store opens it
// (PictureStore::openListing), and it closes its cursors when it goes.

#include "BlobPieces.h"
#include "ExactValue.h"

#include <cstdint>
#include <string>

namespace dwindle {

class TIBQuery;
class TStream;

class PictureListing {
public:
    // Closes the cursors of the count and the listing; the statements stay
    // prepared and the transaction goes on.
    ~PictureListing();
    PictureListing(PictureListing&& other) noexcept;
    PictureListing(const PictureListing&) = delete;
    PictureListing& operator=(const PictureListing&) = delete;
    PictureListing& operator=(PictureListing&&) = delete;

    // The count statement's "EmpCount": the rows of the listing, of every type.
    std::int32_t count() const;

    // The picture ids under which IMAGES holds rows with different pictures
    // (qrySeveralPictures): the update by IMAGEID would write over all of
    // them. Usually none.
    const PictureIds& severalPictures() const noexcept { return severalPictures_; }

    // The listing's end flag, and the move to the next row (nothing once at
    // the end).
    bool atEnd() const;
    void next();

    // The current row's columns.
    // "IMAGETYPE" as stored, without trimming (a CHAR(n) column gives its n
    // characters); "" for NULL.
    std::string type() const;
    bool typeIsNull() const;
    // "FirstName" and "LastName" as UTF-8, for a person to read.
    std::string firstName() const;
    std::string lastName() const;
    // "ImageId" exactly as the server sent it, of the column's own type
    // (ExactValue.h): the update writes the row back by it.
    PictureId imageId() const;
    // With ListingRows::WithKeys, the key of the IMAGES row that the current
    // row shows (its RDB$DB_KEY, to be bound back as it is); NULL otherwise.
    ExactValue imagesRow() const;
    // Whether "Image" is NULL (it reads as no bytes, as an empty picture does).
    bool pictureIsNull() const;
    // "Image", the stored picture, whole, written at the stream's position
    // (nothing for NULL). Read from the server at the first call for a row.
    void readPicture(TStream& stream) const;

private:
    friend class PictureStore;
    // Closes and opens the count statement, then the listing (the first
    // statement after Connect starts the transaction), stands on the first
    // row, and reads the picture ids that hold several pictures (several).
    // The store's statements are shared: a listing opened later on the same
    // store (a run started inside another) moves this one too. Failures of
    // the server leave the constructor.
    PictureListing(TIBQuery& count, TIBQuery& images, TIBQuery& several, PicturePieces pieces, bool keyed);

    TIBQuery& count_;
    TIBQuery& images_;
    bool keyed_ = false;
    bool owner_ = true; // false once moved from: the cursors are the new listing's
    PictureIds severalPictures_;
};

} // namespace dwindle
