#pragma once
// Where a run's rows come from: the picture listing of the open database
// (ListingSource.h), or rows held in memory for the tests and the fuzz target.
// The runner reads it on its own thread, in the listing's order.

#include "core/Stream.h"

#include <cstdint>
#include <string>
#include <unordered_set>

namespace dwindle {

// One row's columns, as the run reads them.
struct ListedRow {
    std::int32_t imageId = 0;
    std::string firstName; // UTF-8
    std::string lastName;
    std::string type; // as stored, blanks kept; "" for NULL
    bool typeNull = false;
};

class RowSource {
public:
    virtual ~RowSource() = default;

    // Executes the count and the listing anew and stands on the first row.
    // Failures leave the call.
    virtual void open() = 0;
    // The count statement's rows: what the bar counts to.
    virtual int count() const = 0;
    // The picture ids under which IMAGES holds several different pictures.
    virtual const std::unordered_set<std::int32_t>& severalPictures() const = 0;

    virtual bool atEnd() const = 0;
    virtual ListedRow current() const = 0;
    // The current row's stored picture, whole, written into the empty
    // stream. Failures leave the call.
    virtual void readPicture(TMemoryStream& stream) = 0;
    // Moves to the next row; failures leave the call.
    virtual void next() = 0;
};

} // namespace dwindle
