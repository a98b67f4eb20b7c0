#pragma once
// The IMAGES table of one database as dwindle-restore reads it, by picture
// id, on a connected picture store and in its transaction: every id with the
// number of its rows and the size of its picture, one id's picture, and the
// person whom an id shows. The ids are bound as the server sent them
// (db/ExactValue.h), so that '01' finds the row of '01', not that of '1'.

#include "core/Stream.h"
#include "db/ExactValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dwindle {
class PictureStore;
}

namespace dwindle::restore {

// The rows of IMAGES under one picture id.
struct IdRows {
    PictureId imageId;
    int rows = 0;
    // The picture's size where the id has one row; nothing for a NULL
    // picture (and for several rows).
    std::optional<std::int64_t> bytes;
};

// The same bytes, byte for byte.
bool sameBytes(const SharedBytes& a, const SharedBytes& b) noexcept;

// A picture as a row holds it: its bytes, or NULL.
struct StoredPicture {
    bool null = true;
    SharedBytes bytes;

    bool operator==(const StoredPicture& other) const noexcept;
};

// A person whom a picture shows, for a person to read.
struct PersonName {
    std::string lastName;
    std::string firstName;
};

class ImagesById {
public:
    // Does not take ownership of the store, which must be connected and
    // outlive this object.
    explicit ImagesById(PictureStore& store);

    // Every picture id of IMAGES (NULL left out: no update by id reaches it),
    // each once, in the order the server first gives it.
    std::vector<IdRows> census();
    // The picture of the one row under the id. Raises EDatabaseError when
    // the id has no row.
    StoredPicture picture(const PictureId& imageId);
    // The first person, by last and first name, whose PERSONS row names the
    // id; empty names when none does.
    PersonName person(const PictureId& imageId);

private:
    PictureStore& store_;
};

} // namespace dwindle::restore
