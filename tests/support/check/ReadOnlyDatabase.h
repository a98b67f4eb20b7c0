#pragma once
// A test database made read-only as a site's administrator makes one (gfix
// -mode read_only, Firebird's own tool), for as long as the object lives, and
// put back to read-write at its end so that it can be dropped. The server
// changes the mode only of a database that nobody is attached to, so every
// attachment to it is ended first, both ways.

#include "tools/TestDatabase.h"

namespace dwindle::test {

// gfix -mode read_only or read_write on the database; fails the calling test
// (ADD_FAILURE) with gfix's output when gfix fails.
void setDatabaseReadOnly(tools::TestDatabase& db, bool readOnly);

class ReadOnlyDatabase {
public:
    explicit ReadOnlyDatabase(tools::TestDatabase& db) : db_(db) { setDatabaseReadOnly(db_, true); }
    ~ReadOnlyDatabase() { setDatabaseReadOnly(db_, false); }
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

private:
    tools::TestDatabase& db_;
};

} // namespace dwindle::test
