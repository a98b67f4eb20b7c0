#include "Rights.h"

#include "db/PictureStore.h"

#include <algorithm>
#include <memory>

namespace dwindle::check {

namespace {

// The rights of the current user and of PUBLIC (user type 8) and of every
// role (13) on tables (0) and views (1); the tables of the server's own
// catalogue are everybody's and left out.
const std::vector<std::string> kRightsSql = {
    "select trim(p.rdb$privilege) as PRIV, trim(p.rdb$relation_name) as TABLENAME,",
    "       trim(p.rdb$field_name) as COLUMNNAME, trim(p.rdb$user) as GRANTEE, p.rdb$user_type as GRANTEETYPE",
    "from rdb$user_privileges p",
    "where ((p.rdb$user in (current_user, 'PUBLIC') and p.rdb$user_type = 8) or p.rdb$user_type = 13)",
    "  and p.rdb$object_type in (0, 1)",
    "  and p.rdb$relation_name not starting with 'RDB$'",
    "  and p.rdb$relation_name not starting with 'MON$'",
    "  and p.rdb$relation_name not starting with 'SEC$'",
    "order by 2, 1, 3",
};

// Every grant of a role (object type 13, privilege M), to a user or PUBLIC
// (8) or to a role (13); Firebird 4 marks a default role with a D in
// RDB$FIELD_NAME (RDB$GRANT_OPTION 2 there is the admin option).
const std::vector<std::string> kRolesSql = {
    "select trim(p.rdb$relation_name) as ROLENAME, trim(p.rdb$user) as GRANTEE, p.rdb$user_type as GRANTEETYPE,",
    "       coalesce(trim(p.rdb$field_name), '') as FLAG",
    "from rdb$user_privileges p",
    "where p.rdb$privilege = 'M' and p.rdb$object_type = 13",
    "order by 1, 2",
};

constexpr int kGranteeUser = 8;
constexpr int kGranteeRole = 13;

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The roles reachable from the user and PUBLIC through the grants that pass
// (every grant, or the default ones alone), in the order found.
std::vector<std::string> reachable(const std::vector<RoleGrant>& grants, const std::string& user, bool defaultOnly)
{
    std::vector<std::string> found;
    for (bool grew = true; grew;) {
        grew = false;
        for (const RoleGrant& g : grants) {
            if (defaultOnly && !g.isDefault)
                continue;
            const bool fromUser = !g.toRole && (g.grantee == user || g.grantee == "PUBLIC");
            const bool fromRole = g.toRole && contains(found, g.grantee);
            if ((fromUser || fromRole) && !contains(found, g.role)) {
                found.push_back(g.role);
                grew = true;
            }
        }
    }
    return found;
}

std::string privilegeName(const std::string& code)
{
    if (code == "S")
        return "SELECT";
    if (code == "U")
        return "UPDATE";
    if (code == "I")
        return "INSERT";
    if (code == "D")
        return "DELETE";
    if (code == "R")
        return "REFERENCES";
    return code;
}

struct Need {
    std::string privilege;
    std::string table;
    std::string column; // "" for the whole table
};

// What Run does: SELECT on every table the count and the listing read, then
// UPDATE of the column it writes.
std::vector<Need> runNeeds()
{
    std::vector<Need> needs;
    for (const StoreColumn& use : kStoreReads)
        if (std::none_of(needs.begin(), needs.end(), [&](const Need& n) { return n.table == use.table; }))
            needs.push_back({"SELECT", use.table, ""});
    needs.push_back({"UPDATE", kStoreWrites.table, kStoreWrites.column});
    return needs;
}

// Whether a held right gives the needed one: a right on the whole table
// covers each of its columns.
bool covers(const TableRight& held, const Need& need)
{
    return held.privilege == need.privilege && held.table == need.table &&
           (held.column.empty() || held.column == need.column);
}

// Whether a held right is exactly what Run needs (a whole-table UPDATE is
// more than the one column).
bool needed(const TableRight& held, const std::vector<Need>& needs)
{
    return std::any_of(needs.begin(), needs.end(), [&](const Need& need) {
        return held.privilege == need.privilege && held.table == need.table && held.column == need.column;
    });
}

} // namespace

std::string describeRight(const TableRight& right)
{
    std::string text = right.privilege;
    if (!right.column.empty())
        text += " (" + right.column + ")";
    return text + " ON " + right.table;
}

std::string grantStatement(const TableRight& right)
{
    return "GRANT " + describeRight(right) + (right.grantedToRole ? " TO ROLE " : " TO USER ") + right.grantee + ";";
}

std::vector<std::string> Roles::inUse(const std::string& user) const
{
    if (!defaultRolesExist)
        return {};
    return reachable(grants, user, true);
}

std::vector<std::string> Roles::notInUse(const std::string& user) const
{
    const std::vector<std::string> used = inUse(user);
    std::vector<std::string> idle;
    for (const std::string& role : reachable(grants, user, false))
        if (!contains(used, role))
            idle.push_back(role);
    return idle;
}

bool runReads(const std::string& table)
{
    return std::any_of(std::begin(kStoreReads), std::end(kStoreReads),
                       [&](const StoreColumn& use) { return table == use.table; });
}

RightsCheck compareRights(const std::vector<TableRight>& held, const std::string& user,
                          const std::function<bool(const std::string&)>& tableExists, const Roles& roles)
{
    RightsCheck result;
    result.defaultRolesExist = roles.defaultRolesExist;
    const std::vector<std::string> inUse = roles.inUse(user);
    const std::vector<std::string> idle = roles.notInUse(user);
    auto counts = [&](const TableRight& r) { return !r.grantedToRole || contains(inUse, r.grantee); };
    const std::vector<Need> needs = runNeeds();
    for (const Need& need : needs) {
        if (tableExists && !tableExists(need.table))
            continue;
        const bool direct = std::any_of(held.begin(), held.end(),
                                        [&](const TableRight& r) { return !r.grantedToRole && covers(r, need); });
        std::vector<std::string> usedRoles, idleRoles;
        for (const TableRight& r : held) {
            if (!r.grantedToRole || !covers(r, need))
                continue;
            if (contains(inUse, r.grantee) && !contains(usedRoles, r.grantee))
                usedRoles.push_back(r.grantee);
            else if (contains(idle, r.grantee) && !contains(idleRoles, r.grantee))
                idleRoles.push_back(r.grantee);
        }
        if (!direct && !usedRoles.empty()) {
            for (const std::string& role : usedRoles)
                if (!contains(result.throughRoles, role))
                    result.throughRoles.push_back(role);
        } else if (!direct) {
            result.missing.push_back(MissingRight{TableRight{need.privilege, need.table, need.column, user},
                                                  need.privilege == "SELECT", idleRoles});
        }
    }
    for (const TableRight& right : held)
        if (counts(right) && !needed(right, needs))
            result.beyondNeed.push_back(right);
    return result;
}

std::vector<TableRight> readRights(PictureStore& store)
{
    std::vector<TableRight> rights;
    store.readRecords("qryRights", kRightsSql, [&](const RecordRow& row) {
        rights.push_back(TableRight{privilegeName(row.text("PRIV")), row.text("TABLENAME"), row.text("COLUMNNAME"),
                                    row.text("GRANTEE"), row.integer("GRANTEETYPE") == kGranteeRole});
    });
    return rights;
}

Roles readRoles(PictureStore& store, bool defaultRolesExist)
{
    Roles roles;
    roles.defaultRolesExist = defaultRolesExist;
    store.readRecords("qryRoles", kRolesSql, [&](const RecordRow& row) {
        const int type = row.integer("GRANTEETYPE");
        if (type == kGranteeUser || type == kGranteeRole)
            roles.grants.push_back(
                RoleGrant{row.text("ROLENAME"), row.text("GRANTEE"), type == kGranteeRole, row.text("FLAG") == "D"});
    });
    return roles;
}

} // namespace dwindle::check
