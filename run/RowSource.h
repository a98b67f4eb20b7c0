#pragma once
// Where a run's rows come from: the picture listing of the open database
// (ListingSource.h), or rows held in memory for the tests and the fuzz target.
// The runner reads it on its own thread, in the listing's order.

#include "RowRules.h"
#include "core/Stream.h"
#include "db/ExactValue.h"

#include <exception>
#include <string>

namespace dwindle {

// One row's columns, as the run reads them.
struct ListedRow {
    PictureId imageId;     // as the server sent it, of the column's own type
    std::string firstName; // UTF-8
    std::string lastName;
    std::string type; // as stored, blanks kept; "" for NULL
    bool typeNull = false;
    bool pictureNull = false; // the picture is NULL (it reads as no bytes)
    // The key of the IMAGES row that the row shows, where the source tells it
    // (ListingRows::WithKeys); NULL otherwise.
    ExactValue imagesRow;

    // A column that could not be read: the failure, and the column as the
    // site names it ("IMAGES.IMAGETYPE"). The columns read before it hold
    // their values; typeRead tells whether the type is among them.
    std::exception_ptr columnFailure;
    std::string unreadColumn;
    bool typeRead = true;
};

class RowSource {
public:
    virtual ~RowSource() = default;

    // Executes the count and the listing anew and stands on the first row.
    // Failures leave the call.
    virtual void open() = 0;
    // The count statement's rows: what the bar counts to.
    virtual int count() const = 0;
    // What the source knows of a picture id beyond its rows, for the write
    // rule (RowRules.h): IdFacts' fields that the source tells (whether
    // IMAGES holds several different pictures under it); the run's own
    // memory is the rule's. Asked in the listing's order, after open().
    virtual IdFacts idFacts(const PictureId& imageId) const = 0;

    virtual bool atEnd() const = 0;
    // The current row's columns; a column that cannot be read is told in the
    // row (columnFailure), not raised.
    virtual ListedRow current() const = 0;
    // The current row's stored picture, whole, written into the empty
    // stream. Failures leave the call.
    virtual void readPicture(TMemoryStream& stream) = 0;
    // Moves to the next row; failures leave the call.
    virtual void next() = 0;
};

} // namespace dwindle
