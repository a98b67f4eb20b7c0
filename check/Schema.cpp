/*
 * Reads the catalogue's user tables and views with their columns in one query, and checks each
 * column Run reads, then the one it writes, against them. A table or column that is missing gives
 * one line. The line offers names that look alike, by edit distance or by one name holding the
 * other. A missing table is reported once, and its columns are not checked.
 */
#include "Schema.h"

#include "core/Text.h"
#include "db/IBQuery.h"
#include "db/PictureStore.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace dwindle::check {

namespace {

// The left join keeps a relation without fields, with a null COLUMNNAME. The order brings each
// table's rows together, which readSchema's grouping needs. trim drops the padding of the
// catalogue's names.
const std::vector<std::string> kSchemaSql = {
    "select trim(r.rdb$relation_name) as TABLENAME, trim(f.rdb$field_name) as COLUMNNAME",
    "from rdb$relations r",
    "left join rdb$relation_fields f on f.rdb$relation_name = r.rdb$relation_name",
    "where coalesce(r.rdb$system_flag, 0) = 0",
    "order by r.rdb$relation_name, f.rdb$field_position",
};

// The edit distance of two names, letter case aside.
std::size_t distance(const std::string& a, const std::string& b)
{
    // Only ASCII letters are folded, so other bytes must match exactly.
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    // Levenshtein distance in one row: after step i, row[j] is the distance from a's first i
    // letters to b's first j; e.g. EMPLOYEE to EMPLOYEES is 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // diagonal holds the previous row's value at j - 1 before this row overwrites it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Names that look like wanted: the same but for letter case, two edits or
// fewer, or the one holding the other (EMPLOYEE_IMAGES for IMAGES).
std::vector<std::string> similar(const std::string& wanted, const std::vector<std::string>& names)
{
    std::vector<std::string> found;
    for (const std::string& name : names) {
        std::string upperName = name;
        std::transform(upperName.begin(), upperName.end(), upperName.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // Containment needs wanted to have at least 4 letters, and the name to have 4 as well when
        // it sits inside wanted, so short names such as ID match nothing by this rule. The
        // upper-cased name is compared with wanted as given.
        const bool contains =
            wanted.size() >= 4 && (upperName.find(wanted) != std::string::npos ||
                                   (upperName.size() >= 4 && wanted.find(upperName) != std::string::npos));
        if (distance(wanted, name) <= 2 || contains)
            found.push_back(sameText(name, wanted) ? "\"" + name + "\", a name in quotes" : name);
    }
    return found;
}

// An exact, case-sensitive match; the first table of that name wins.
const Schema::Table* findTable(const Schema& schema, const std::string& name)
{
    for (const Schema::Table& t : schema.tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

} // namespace

Schema readSchema(PictureStore& store)
{
    Schema schema;
    store.readRecords("qrySchema", kSchemaSql, [&](const RecordRow& row) {
        const std::string table = row.text("TABLENAME");
        // A new table starts whenever the name changes, which relies on the query's order.
        if (schema.tables.empty() || schema.tables.back().name != table)
            schema.tables.push_back({table, {}});
        // A relation without columns keeps an empty column list.
        if (!row.isNull("COLUMNNAME"))
            schema.tables.back().columns.push_back(row.text("COLUMNNAME"));
    });
    return schema;
}

bool hasTable(const Schema& schema, const std::string& table)
{
    return findTable(schema, table) != nullptr;
}

std::vector<std::string> missingFromSchema(const Schema& schema)
{
    std::vector<std::string> tableNames;
    for (const Schema::Table& t : schema.tables)
        tableNames.push_back(t.name);
    std::vector<std::string> lines;
    std::vector<std::string> reported;
    // reported holds table names and TABLE.COLUMN names, so a use repeated among the reads, or the
    // write, gives at most one line.
    auto check = [&](const StoreColumn& use) {
        const Schema::Table* table = findTable(schema, use.table);
        if (!table) {
            if (std::find(reported.begin(), reported.end(), use.table) != reported.end())
                return;
            reported.push_back(use.table);
            const std::vector<std::string> like = similar(use.table, tableNames);
            lines.push_back(std::string(use.table) + " is missing" +
                            (like.empty() ? "" : " (the database has " + listedNames(like) + ")"));
            return;
        }
        if (std::find(table->columns.begin(), table->columns.end(), use.column) != table->columns.end())
            return;
        const std::string name = std::string(use.table) + "." + use.column;
        if (std::find(reported.begin(), reported.end(), name) != reported.end())
            return;
        reported.push_back(name);
        const std::vector<std::string> like = similar(use.column, table->columns);
        lines.push_back(name + " is missing" +
                        (like.empty() ? "" : " (" + table->name + " has " + listedNames(like) + ")"));
    };
    for (const StoreColumn& use : kStoreReads)
        check(use);
    check(kStoreWrites);
    return lines;
}

} // namespace dwindle::check
