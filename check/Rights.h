#pragma once
// The rights of the program's user against what Run needs: SELECT on the
// three tables it reads and UPDATE of the one column it writes. Rights count
// when granted to the user itself or to PUBLIC; the program sends no role, so
// a role's rights do not count.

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

struct RightsCheck {
    std::vector<std::string> missingGrants; // a GRANT statement for each right Run needs and lacks
    std::vector<TableRight> beyondNeed;     // rights on the HR tables and others that Run never uses
};

// Compares the rights against what Run needs, for the user named user.
RightsCheck compareRights(const std::vector<TableRight>& held, const std::string& user);

// The rights the connection's user holds on tables and views (system tables
// left out), read in the store's open transaction.
std::vector<TableRight> readRights(PictureStore& store);

// "UPDATE (IMAGETYPE) ON IMAGES", "SELECT ON EMPLOYEES".
std::string describeRight(const TableRight& right);

} // namespace dwindle::check
