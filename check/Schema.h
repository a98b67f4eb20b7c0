#pragma once
// The database's tables and columns against what Run's statements read and
// write (db/PictureStore.h, kStoreReads and kStoreWrites): a database made
// for another program, or with names in quotes, is told apart before any
// right is weighed.

#include <string>
#include <vector>

namespace dwindle {
class PictureStore;
}

namespace dwindle::check {

struct Schema {
    // Every table and view of the database (the server's own catalogue left
    // out) with its columns, as the server names them.
    struct Table {
        std::string name;
        std::vector<std::string> columns;
    };
    std::vector<Table> tables;
};

// Read in the store's open transaction: the catalogue is open to every user.
Schema readSchema(PictureStore& store);

// One line for each table or column that Run reads and the database lacks,
// with the names that it holds and that look like it ("EMPLOYEES is missing
// (the database has EMPLOYEE)", "IMAGES.IMAGETYPE is missing (IMAGES has
// IMAGE_TYPE)"); a name that differs only in letter case was created in
// quotes, and says so. Empty when everything is there.
std::vector<std::string> missingFromSchema(const Schema& schema);

// Whether the database has a table or view of that name.
bool hasTable(const Schema& schema, const std::string& table);

} // namespace dwindle::check
