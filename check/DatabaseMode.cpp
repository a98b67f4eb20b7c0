/*
 * Reads, by a fixed series of queries in the store's open transaction, whether the database is
 * read-only, the engine's major version, whether the records carry SQL SECURITY and its default,
 * and, where IMAGES is a view, what it reads and how the server marks its IMAGE column. The SQL
 * SECURITY column is looked for first, and the default is read only when it exists. The view's
 * source, where it has one, is handed to viewSelectBlocksUpdate. ImagesView's updatable and why
 * then weigh these facts in matching order.
 */
#include "DatabaseMode.h"

#include "SqlText.h"
#include "core/Stream.h"
#include "core/Text.h"
#include "db/IBQuery.h"
#include "db/PictureStore.h"

#include <cstdlib>

namespace dwindle::check {

namespace {

// MON$DATABASE holds one row, for the connection's own database, so the callback that reads it
// runs once.
const std::vector<std::string> kDatabaseSql = {
    "select m.mon$read_only as READONLY,",
    "       rdb$get_context('SYSTEM', 'ENGINE_VERSION') as ENGINEVERSION",
    "from mon$database m",
};

// Firebird 4's records carry SQL SECURITY; Firebird 3's lack the column, so
// it is looked for before it is read.
const std::vector<std::string> kSqlSecurityColumnSql = {
    "select count(*) as FOUND from rdb$relation_fields",
    "where rdb$relation_name = 'RDB$DATABASE' and rdb$field_name = 'RDB$SQL_SECURITY'",
};

// The column holds a boolean; the CASE turns true into 1 and false or null into 0.
const std::vector<std::string> kDefaultSecuritySql = {
    "select case when rdb$sql_security then 1 else 0 end as DEFINER from rdb$database",
};

// Yields no row when there is no relation named IMAGES, which leaves isView false; a relation with
// view BLR is a view.
const std::vector<std::string> kImagesSql = {
    "select case when r.rdb$view_blr is null then 0 else 1 end as ISVIEW, r.rdb$view_source as VIEWSOURCE",
    "from rdb$relations r where r.rdb$relation_name = 'IMAGES'",
};

// What the view reads: context type 0 a table, 1 a view, 2 a procedure.
const std::vector<std::string> kViewReadsSql = {
    "select trim(v.rdb$relation_name) as NAME, v.rdb$context_type as CONTEXTTYPE",
    "from rdb$view_relations v where v.rdb$view_name = 'IMAGES'",
    "order by v.rdb$view_context",
};

// The server marks a view's column that an update may write (RDB$UPDATE_FLAG)
// and names the column under it (RDB$BASE_FIELD); an expression has neither.
const std::vector<std::string> kImageColumnSql = {
    "select coalesce(f.rdb$update_flag, 0) as UPDATEFLAG,",
    "       case when f.rdb$base_field is null then 0 else 1 end as HASBASE",
    "from rdb$relation_fields f where f.rdb$relation_name = 'IMAGES' and f.rdb$field_name = 'IMAGE'",
};

// Context type 1 in RDB$VIEW_RELATIONS is a view, per the comment on kViewReadsSql.
constexpr int kContextView = 1;

} // namespace

// Update triggers decide before anything else. The records' marks come before the source: any
// number of reads other than one, an expression, or a missing update flag gives No. Example: one
// table, both flags set, selectBlocks an empty vector gives Yes; the same with selectBlocks
// nullopt gives CannotTell.
ImagesView::Updatable ImagesView::updatable(bool hasUpdateTriggers) const
{
    if (hasUpdateTriggers)
        return Updatable::ThroughTriggers;
    if (reads.size() != 1 || !imageHasBase || !imageUpdateFlag)
        return Updatable::No;
    if (selectBlocks && !selectBlocks->empty())
        return Updatable::No;
    if (!selectBlocks || readsAView)
        return Updatable::CannotTell;
    return Updatable::Yes;
}

// Same checks in the same order as updatable, without the triggers; an empty result means
// updatable() answers Yes.
std::string ImagesView::why() const
{
    if (reads.size() > 1)
        return "a join or union of " + listedNames(reads);
    if (reads.empty())
        return "it reads no table";
    if (!imageHasBase)
        return "its IMAGE is an expression, not a column of " + reads.front();
    // reads holds exactly one name here, so readsAView speaks of reads.front().
    if (!imageUpdateFlag)
        return readsAView ? "it reads the view " + reads.front() + ", which cannot be updated"
                          : "the server marks its IMAGE as not to be updated";
    if (selectBlocks && !selectBlocks->empty())
        return "its select has " + listedNames(*selectBlocks);
    if (!selectBlocks)
        return "its select is not in the records";
    if (readsAView)
        return "it reads the view " + reads.front();
    return {};
}

DatabaseMode readDatabaseMode(PictureStore& store)
{
    DatabaseMode mode;
    // Where the query yields no row, the callback never runs and the defaults stay: readOnly
    // false, serverMajor 0.
    store.readRecords("qryDatabaseMode", kDatabaseSql, [&](const RecordRow& row) {
        mode.readOnly = row.integer("READONLY") != 0;
        // atoi reads only the leading digits: "4.0.2" gives 4, and text with no leading digit
        // gives 0, which defaultRoles() reads as no default roles.
        mode.serverMajor = std::atoi(row.text("ENGINEVERSION").c_str());
    });
    store.readRecords("qrySqlSecurityColumn", kSqlSecurityColumnSql,
                      [&](const RecordRow& row) { mode.sqlSecurity = row.integer("FOUND") > 0; });
    if (mode.sqlSecurity)
        store.readRecords("qryDefaultSecurity", kDefaultSecuritySql,
                          [&](const RecordRow& row) { mode.defaultDefiner = row.integer("DEFINER") != 0; });

    bool isView = false;
    std::optional<std::string> source;
    store.readRecords("qryImagesRelation", kImagesSql, [&](const RecordRow& row) {
        isView = row.integer("ISVIEW") != 0;
        if (isView && !row.isNull("VIEWSOURCE"))
            source = row.blob("VIEWSOURCE");
    });
    // A table named IMAGES, or no relation of that name, leaves imagesView nullopt.
    if (!isView)
        return mode;

    ImagesView view;
    store.readRecords("qryImagesViewReads", kViewReadsSql, [&](const RecordRow& row) {
        view.reads.push_back(row.text("NAME"));
        // Each row overwrites the flag, so it ends with the last row's type; updatable and why use
        // it only when exactly one name was read.
        view.readsAView = row.integer("CONTEXTTYPE") == kContextView;
    });
    store.readRecords("qryImagesViewColumn", kImageColumnSql, [&](const RecordRow& row) {
        view.imageHasBase = row.integer("HASBASE") != 0;
        view.imageUpdateFlag = row.integer("UPDATEFLAG") != 0;
    });
    // A null or all-blank source leaves selectBlocks nullopt, which why reports as "its select is
    // not in the records".
    if (source && source->find_first_not_of(" \t\r\n") != std::string::npos)
        view.selectBlocks = viewSelectBlocksUpdate(*source);
    mode.imagesView = std::move(view);
    return mode;
}

} // namespace dwindle::check
