#pragma once
// What the server's records say of the database that Run's writes meet before
// any right or trigger is weighed: whether the database is read-only (gfix
// -mode read_only: the check's read-only transaction never meets it, the
// window's first write does, with "attempted update on read-only database."),
// whether IMAGES is a view that Firebird can update, and the server's facts
// by which the rights and the triggers are weighed: its version (default
// roles and SQL SECURITY came with Firebird 4) and the database's default SQL
// SECURITY. Every user may read these for the own database.

#include <optional>
#include <string>
#include <vector>

namespace dwindle {
class PictureStore;
}

namespace dwindle::check {

// IMAGES as a view. Firebird updates a view through itself when its select
// reads one table (or an updatable view) without DISTINCT, GROUP BY, HAVING,
// UNION or aggregates, and the column written is a column of that table, not
// an expression; a view that it cannot update so takes an update only through
// a trigger of its own (a BEFORE UPDATE trigger that writes the picture to
// its table). Otherwise the update fails with "cannot update read-only view
// IMAGES." (a join) or "attempted update of read-only column." (an
// expression).
struct ImagesView {
    std::vector<std::string> reads; // what its FROM names (RDB$VIEW_RELATIONS), in order
    bool readsAView = false;        // the one thing it reads is another view
    bool imageHasBase = true;       // IMAGE is a column of what it reads, not an expression (RDB$BASE_FIELD)
    bool imageUpdateFlag = true;    // the server marks IMAGE as one an update may write (RDB$UPDATE_FLAG)
    // What its own select has that keeps it from being updated (DISTINCT,
    // GROUP BY, ...); nullopt where the records hold no source.
    std::optional<std::vector<std::string>> selectBlocks;

    enum class Updatable {
        Yes,             // as a table
        ThroughTriggers, // its update triggers take the update
        No,              // Run's first write fails
        CannotTell,      // the records do not tell: the server's answer to the update decides
    };
    Updatable updatable(bool hasUpdateTriggers) const;
    // Why it cannot be updated, or why the records do not tell: "a join of
    // PHOTOS and PHOTOTYPES", "its IMAGE is an expression", "its select has
    // DISTINCT".
    std::string why() const;
};

struct DatabaseMode {
    int serverMajor = 0;                  // the engine's major version (ENGINE_VERSION); 0 when the server does not say
    bool readOnly = false;                // MON$DATABASE.MON$READ_ONLY
    bool sqlSecurity = false;             // the records carry SQL SECURITY (Firebird 4 on)
    bool defaultDefiner = false;          // ALTER DATABASE SET DEFAULT SQL SECURITY DEFINER
    std::optional<ImagesView> imagesView; // when IMAGES is a view

    // Firebird 4 puts a user's default roles in use for a connection that
    // names no role, as Run's does; Firebird 3 has no default roles.
    bool defaultRoles() const { return serverMajor >= 4; }
    // Whether this user may do everything in the database whatever the
    // records grant it: SYSDBA. (Firebird's guide says the same of the
    // database's owner; not tried here, so its rights are read as recorded.)
    static bool mayDoEverything(const std::string& user) { return user == "SYSDBA"; }
};

// Read in the store's open transaction.
DatabaseMode readDatabaseMode(PictureStore& store);

} // namespace dwindle::check
