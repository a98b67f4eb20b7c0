#pragma once
// The triggers that Run's update of IMAGES fires, from the server's own
// records: each active trigger of IMAGES that fires on an update, what it
// uses (tables and views, procedures, sequences, the exceptions it raises;
// RDB$DEPENDENCIES), and the rights on those that the trigger runs with
// besides its own grants. A trigger of SQL SECURITY INVOKER (Firebird 3's
// only kind) runs with the rights of the user that fired it, PHOTOKEEPER
// (with PUBLIC and its roles in use); one of SQL SECURITY DEFINER (Firebird
// 4: set on the trigger, or on its table or as the database's default, which
// then outweigh even the trigger's own INVOKER) runs with those of its owner,
// the owner of IMAGES, and the user's count for nothing there. A use that neither the trigger nor whoever it runs as holds
// a right on fails Run's first write: the server checks those rights when the
// update starts, before any row. The records do not say which statement a
// trigger runs on a table, so where some rights are held the check cannot
// tell: --try-write proves the first write.
//
// From the trigger's compiled form (RDB$TRIGGER_BLR, CompiledCode.h; its
// source, RDB$TRIGGER_SOURCE, where the client library cannot read that) the
// check also reads what the trigger does: to a row, where a BEFORE trigger
// gives the new picture a value (an AFTER trigger cannot: the server refuses
// to compile an assignment to NEW there) or a trigger raises an exception,
// it decides row by row what Run's write becomes, which no record weighs:
// only a rehearsal of the whole run does; what its statements need a right
// for on each table; and what it leaves behind however its transaction ends
// (LastingEffects.h).

#include "DatabaseMode.h"
#include "LastingEffects.h"
#include "Rights.h"

#include <string>
#include <vector>

namespace dwindle {
class PictureStore;
}

namespace dwindle::check {

// What a trigger uses, and who holds which rights on it.
struct TriggerUse {
    enum class Kind { Table, Procedure, Sequence, Exception, Other };
    enum class Verdict {
        Covered,    // a sequence's or exception's USAGE, a procedure's EXECUTE, or every statement on a table, is held
        Missing,    // nobody it runs as holds a right on it: the write fails when the trigger uses it
        CannotTell, // some rights on a table, perhaps not the one the trigger's statement needs; or an exception
                    // that the records do not say the trigger raises
    };
    // For an exception: whether the trigger raises it (and so needs USAGE)
    // or only catches it in a WHEN block (needing nothing).
    enum class Raised { Yes, Unknown };

    std::string name;
    Kind kind = Kind::Other;
    // A table: the rights that the trigger's statements need on it ("SELECT",
    // "INSERT", ...), from its compiled form; empty where that was not read.
    std::vector<std::string> needs;
    std::vector<std::string> userHolds; // "SELECT", "INSERT", "USAGE", ...: the user's, PUBLIC's and its roles' in use
    std::vector<std::string> triggerHolds; // granted to the trigger
    std::vector<std::string> ownerHolds;   // a definer trigger's owner's, with PUBLIC's and its roles' in use
    bool definer = false;                  // the trigger runs with its owner's rights, not the user's
    bool ownerMayDoEverything = false;     // that owner is SYSDBA
    Raised raised = Raised::Yes;           // an exception: Unknown where the records hold no source

    Verdict verdict() const;
    // "table IMAGES_LOG", "sequence LOG_SEQ", "procedure LOG_CHANGE",
    // "exception E_PICTURE_TOO_SMALL".
    std::string described() const;
    // What nobody it runs as holds and it needs: "USAGE", "EXECUTE", a
    // table's rights that its statements need ("INSERT", "SELECT, UPDATE");
    // empty for a table whose needs were not read.
    std::string rightsMissing() const;
    // The statement that gives the trigger what it lacks on a sequence,
    // procedure or exception ("GRANT USAGE ON EXCEPTION E TO TRIGGER T;"), or
    // on a table whose needs were read ("GRANT INSERT ON IMAGES_LOG TO
    // TRIGGER T;"); empty for a table whose needs the records do not tell.
    std::string grantToTrigger(const std::string& trigger) const;
};

struct ImagesTrigger {
    std::string name;
    std::string firesOn;          // "after update", "before insert or update", ...
    std::vector<TriggerUse> uses; // IMAGES itself left out: the update already has it

    bool definer = false;     // it runs with its owner's rights: SQL SECURITY DEFINER of its own, of IMAGES or the
                              // database's default
    std::string securityFrom; // whose SQL SECURITY it takes: "its own", "IMAGES's", "the database's default"
    std::string owner;        // the owner of IMAGES, whose rights a definer trigger runs with

    // What it does to a row, from its compiled form (compiledRead) or else
    // its source (sourceKnown false where the records hold none: stripped);
    // where neither was read, the dependencies alone tell.
    bool before = false; // it fires before the update: only then can it change the new picture
    bool compiledRead = false;
    bool sourceKnown = true;
    bool setsImage = false;          // a BEFORE trigger that gives new.IMAGE a value (=, INTO, RETURNING_VALUES)
    std::vector<std::string> raises; // the exceptions it raises by name
    bool reraises = false;           // a bare EXCEPTION in a WHEN block: the caught error again
    bool readsImage = false;         // it depends on IMAGES.IMAGE (reads or sets the picture)
    bool dependsOnException = false; // it names an exception (raises or catches it)

    // What it leaves behind however the write's transaction ends, followed
    // through what it calls and the triggers of the tables it writes.
    std::vector<LastingEffect> lasting;

    bool actionsKnown() const { return compiledRead || sourceKnown; }
    // Whether it may refuse a row or change what Run writes, which only a
    // rehearsal of the whole run weighs: a BEFORE trigger that sets the new
    // picture, or one that raises an exception; where neither its compiled
    // form nor its source was read, one whose dependencies allow either.
    bool decidesPerRow() const;
};

// The active triggers of IMAGES that an update fires, in their firing order
// (before ones first), read in the store's open transaction; none when the
// database has no IMAGES. user: the connection's user; roles: the database's
// role grants (Rights.h), for the rights held through roles in use.
std::vector<ImagesTrigger> readUpdateTriggers(PictureStore& store, const DatabaseMode& mode, const Roles& roles,
                                              const std::string& user);

// A relation trigger's type as RDB$TRIGGERS codes it (1 "before insert" to
// 114 "after insert or update or delete"): when it fires, and whether an
// update fires it. Database and DDL triggers fire on no update.
std::string triggerFiresOn(int type);
bool firesOnInsert(int type);
bool firesOnUpdate(int type);
bool firesOnDelete(int type);

// Whether any of the triggers leaves something behind that a rollback does
// not undo, or may (the records do not tell).
bool leavesTraces(const std::vector<ImagesTrigger>& triggers);

// What the write trial or the rehearsal (option) does about the triggers'
// lasting effects: withheld unless leaveTraces, with what is to be counted
// around the write (LastingEffects.h; nothing counted yet).
TraceCheck traceCheck(const std::vector<ImagesTrigger>& triggers, const std::string& option, bool leaveTraces);

} // namespace dwindle::check
