#pragma once
// The rights of the program's user against what Run needs: SELECT on the
// tables it reads and UPDATE of the one column it writes (db/PictureStore.h,
// kStoreReads and kStoreWrites). Rights count when granted to the user
// itself or to PUBLIC; the program sends no role, so a role's rights do not
// count.

#include <functional>
#include <string>
#include <vector>

namespace dwindle {
class PictureStore;
}

namespace dwindle::check {

// One right on a table: "SELECT", "UPDATE", "INSERT", "DELETE" or
// "REFERENCES"; column empty for the whole table.
struct TableRight {
    std::string privilege;
    std::string table;
    std::string column;
    std::string grantee; // the user's name or "PUBLIC"
};

struct MissingRight {
    TableRight right;   // what Run needs (grantee: the user)
    bool select = true; // SELECT, without which Run stops before its first row; else the UPDATE of its writes
};

struct RightsCheck {
    std::vector<MissingRight> missing;  // each right Run needs and lacks, on a table the database has
    std::vector<TableRight> beyondNeed; // rights that Run never uses, on the tables it reads and on others
};

// Compares the rights against what Run needs, for the user named user. A
// table that the database lacks (tableExists false) has no right to grant;
// without tableExists every table counts as there.
RightsCheck compareRights(const std::vector<TableRight>& held, const std::string& user,
                          const std::function<bool(const std::string&)>& tableExists = {});

// The rights the connection's user holds on tables and views (system tables
// left out), read in the store's open transaction.
std::vector<TableRight> readRights(PictureStore& store);

// "UPDATE (IMAGETYPE) ON IMAGES", "SELECT ON EMPLOYEES".
std::string describeRight(const TableRight& right);
// "GRANT UPDATE (IMAGE) ON IMAGES TO USER PHOTOKEEPER;"
std::string grantStatement(const TableRight& right);

// Whether Run reads this table.
bool runReads(const std::string& table);

} // namespace dwindle::check
