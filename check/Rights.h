#pragma once
// The rights of the program's user against what Run needs: SELECT on the
// tables it reads and UPDATE of the one column it writes (db/PictureStore.h,
// kStoreReads and kStoreWrites). Rights count when granted to the user
// itself, to PUBLIC, or to a role that is in use for a connection that names
// no role, as Run's: on Firebird 4 a default role (GRANT DEFAULT R TO USER
// U, or TO PUBLIC; and a default role granted to such a role). Firebird 3
// has no default roles: there a role's rights never count for Run. Rights
// held through a role that is not in use are read too, so that the report
// can say what would make them count.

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
    std::string grantee;        // the user's name, "PUBLIC", or a role's name
    bool grantedToRole = false; // grantee is a role
};

// A role granted to a user, to PUBLIC or to another role (RDB$USER_PRIVILEGES,
// privilege M).
struct RoleGrant {
    std::string role;
    std::string grantee;
    bool toRole = false;    // grantee is a role
    bool isDefault = false; // GRANT DEFAULT (Firebird 4: RDB$FIELD_NAME 'D')
};

struct Roles {
    std::vector<RoleGrant> grants;
    bool defaultRolesExist = false; // the server puts default roles in use (Firebird 4 on)

    // The roles whose rights count for a connection of this user that names
    // no role: the default ones granted to the user or to PUBLIC, and the
    // default ones granted to those, in the order found.
    std::vector<std::string> inUse(const std::string& user) const;
    // The roles granted to the user or to PUBLIC (directly or through other
    // roles) that are not in use for such a connection.
    std::vector<std::string> notInUse(const std::string& user) const;
};

struct MissingRight {
    TableRight right;   // what Run needs (grantee: the user)
    bool select = true; // SELECT, without which Run stops before its first row; else the UPDATE of its writes
    std::vector<std::string> idleRoles; // roles granted to the user, not in use, that hold it
};

struct RightsCheck {
    std::vector<MissingRight> missing;     // each right Run needs and lacks, on a table the database has
    std::vector<TableRight> beyondNeed;    // rights that count and that Run never uses, on its tables and others
    std::vector<std::string> throughRoles; // roles in use through which alone Run holds some of its needs
    bool defaultRolesExist = false;        // as Roles says: the advice for a role not in use
};

// Compares the rights against what Run needs, for the user named user. A
// table that the database lacks (tableExists false) has no right to grant;
// without tableExists every table counts as there. A right granted to a
// role counts when roles has it in use for the user.
RightsCheck compareRights(const std::vector<TableRight>& held, const std::string& user,
                          const std::function<bool(const std::string&)>& tableExists = {}, const Roles& roles = {});

// The rights on tables and views (system tables left out) of the
// connection's user, of PUBLIC, and of every role, read in the store's open
// transaction.
std::vector<TableRight> readRights(PictureStore& store);

// Every role grant of the database, read in the store's open transaction;
// defaultRolesExist as the caller knows the server.
Roles readRoles(PictureStore& store, bool defaultRolesExist);

// "UPDATE (IMAGETYPE) ON IMAGES", "SELECT ON EMPLOYEES".
std::string describeRight(const TableRight& right);
// "GRANT UPDATE (IMAGE) ON IMAGES TO USER PHOTOKEEPER;" (TO ROLE for a role)
std::string grantStatement(const TableRight& right);

// Whether Run reads this table.
bool runReads(const std::string& table);

} // namespace dwindle::check
