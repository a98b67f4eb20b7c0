#pragma once
// What a trigger that Run's update fires leaves behind however its
// transaction ends. --try-write and --rehearse roll their writes back, but
// not everything that a trigger does goes with them: a sequence keeps the
// numbers it gave (GEN_ID, NEXT VALUE FOR, and the one behind an identity
// column that an insert fills, RDB$RELATION_FIELDS.RDB$GENERATOR_NAME), an
// autonomous transaction (IN AUTONOMOUS TRANSACTION) commits on its own, a
// row inserted into a table kept in an external file
// (RDB$RELATIONS.RDB$EXTERNAL_FILE) stays in the file; and what an external
// procedure or function (a UDF, a UDR) or a
// statement made while the trigger runs (EXECUTE STATEMENT) does, no record
// shows. The trigger's compiled form (CompiledCode.h) is followed through
// the procedures and functions it calls, and the triggers that its writes to
// other tables fire, each through what it calls in turn.
//
// Before such a write the check names these; it makes the write only when
// told to (--leave-traces), and then counts what the write left, where the
// server lets the program's user count it: each sequence's value
// (GEN_ID(S, 0), which needs USAGE on it) and the rows of each table written
// autonomously or into an external file (SELECT on it), before and after,
// each time in a transaction of its own that sees what is committed.

#include "CompiledCode.h"
#include "db/DatabaseLocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dwindle {
class PictureStore;
}

namespace dwindle::check {

struct LastingEffect {
    enum class Kind {
        Sequence,        // it advances a sequence: no rollback takes a number back
        Autonomous,      // it writes a table in an autonomous transaction, which commits on its own
        ExternalFile,    // it inserts into a table kept in an external file, which no rollback empties
        ExternalRoutine, // it calls an external procedure or function: what that does, the records do not show
        DynamicSql,      // it runs EXECUTE STATEMENT: what that does, the records do not show
        Unread,          // its compiled form cannot be read here: what it leaves, the records do not tell
    };
    Kind kind = Kind::Unread;
    std::string name; // the sequence, the table or the routine ("PK.LOG_CHANGE"); empty for DynamicSql, Unread
    std::string file; // ExternalFile: the file, as the records name it
    std::string via;  // how the trigger reaches it: empty itself, "procedure P_LOG", "trigger LOG_BI of IMAGES_LOG"

    // Whether the check can count what it leaves (a sequence's value, a
    // table's rows).
    bool countable() const { return kind == Kind::Sequence || kind == Kind::Autonomous || kind == Kind::ExternalFile; }
    bool operator==(const LastingEffect&) const = default;
};

// What code that a trigger of IMAGES runs leaves behind, followed through
// the records in the store's open transaction.
std::vector<LastingEffect> lastingEffects(PictureStore& store, const CompiledCode& code);

// One thing that the check counts around a write: a sequence's value or a
// table's rows, before and after; failure holds why it could not be counted
// (the server's words: "no permission for USAGE access to GENERATOR G").
struct TraceCount {
    bool sequence = false;
    std::string name;
    std::optional<std::int64_t> before;
    std::optional<std::int64_t> after;
    std::string failure;
};

// What --try-write or --rehearse did where a trigger leaves something
// behind: nothing, unless told to (withheld), or the write, with what it
// left counted.
struct TraceCheck {
    std::string option;                // "--try-write" or "--rehearse"
    bool withheld = false;             // no write was made: the plan was made without writing
    std::vector<std::string> triggers; // the triggers that leave something, by name
    std::vector<TraceCount> counts;    // each sequence and table, before and after the write where it was made
    bool uncountable = false;          // they leave more than the counts show (LastingEffect::countable)
};

// The counts for these effects, one for each sequence and table, in the
// order found; none counted yet.
std::vector<TraceCount> traceCounts(const std::vector<LastingEffect>& effects);

// Counts each on a connection of its own as the program's user, in a
// read-only transaction that sees what is committed now, into before or
// after. Failures of the connection leave the call.
void countTraces(const DatabaseLocation& where, std::vector<TraceCount>& counts, bool after);

} // namespace dwindle::check
