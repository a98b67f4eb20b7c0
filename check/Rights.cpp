#include "Rights.h"

#include "db/PictureStore.h"

#include <algorithm>
#include <memory>

namespace dwindle::check {

namespace {

// The rights of the current user and of PUBLIC on tables (0) and views (1);
// the tables of the server's own catalogue are everybody's and left out.
const std::vector<std::string> kRightsSql = {
    "select trim(p.rdb$privilege) as PRIV, trim(p.rdb$relation_name) as TABLENAME,",
    "       trim(p.rdb$field_name) as COLUMNNAME, trim(p.rdb$user) as GRANTEE",
    "from rdb$user_privileges p",
    "where p.rdb$user in (current_user, 'PUBLIC') and p.rdb$user_type = 8",
    "  and p.rdb$object_type in (0, 1)",
    "  and p.rdb$relation_name not starting with 'RDB$'",
    "  and p.rdb$relation_name not starting with 'MON$'",
    "  and p.rdb$relation_name not starting with 'SEC$'",
    "order by 2, 1, 3",
};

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
    return "GRANT " + describeRight(right) + " TO USER " + right.grantee + ";";
}

bool runReads(const std::string& table)
{
    return std::any_of(std::begin(kStoreReads), std::end(kStoreReads),
                       [&](const StoreColumn& use) { return table == use.table; });
}

RightsCheck compareRights(const std::vector<TableRight>& held, const std::string& user,
                          const std::function<bool(const std::string&)>& tableExists)
{
    RightsCheck result;
    const std::vector<Need> needs = runNeeds();
    for (const Need& need : needs) {
        if (tableExists && !tableExists(need.table))
            continue;
        const bool has = std::any_of(held.begin(), held.end(), [&](const TableRight& r) { return covers(r, need); });
        if (!has)
            result.missing.push_back(
                MissingRight{TableRight{need.privilege, need.table, need.column, user}, need.privilege == "SELECT"});
    }
    for (const TableRight& right : held)
        if (!needed(right, needs))
            result.beyondNeed.push_back(right);
    return result;
}

std::vector<TableRight> readRights(PictureStore& store)
{
    TIBQuery query("qryRights", *store.dbPaxtor(), kRightsSql);
    query.Open();
    std::vector<TableRight> rights;
    while (!query.Eof()) {
        rights.push_back(
            TableRight{privilegeName(query.FieldByName("PRIV").AsString()), query.FieldByName("TABLENAME").AsString(),
                       query.FieldByName("COLUMNNAME").AsString(), query.FieldByName("GRANTEE").AsString()});
        query.Next();
    }
    query.Close();
    return rights;
}

} // namespace dwindle::check
