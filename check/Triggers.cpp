/*
 * Finds the triggers on IMAGES that fire on update, and judges whether each can run under the user
 * and the owner. readUpdateTriggers first reads the table's owner and its SQL SECURITY, then the
 * active non-system triggers. For each trigger it reads what it does, from the compiled form or
 * else the source text, then its lasting effects. It sorts before triggers ahead of after
 * triggers. Then, for each object a trigger depends on, it gathers the rights held by the user, by
 * the owner (directly or through PUBLIC or roles) and by the trigger. TriggerUse's verdict,
 * rightsMissing and grantToTrigger then judge these rights.
 */
#include "Triggers.h"

#include "CompiledCode.h"
#include "SqlText.h"
#include "core/Stream.h"
#include "db/BlrText.h"
#include "db/ClientLibrary.h"
#include "db/IBQuery.h"
#include "db/PictureStore.h"

#include <algorithm>
#include <map>

namespace dwindle::check {

namespace {

// The trigger's SQL SECURITY as a number: 1 definer, 0 invoker, -1 not set
// (it takes its table's, then the database's default). Firebird 3's records
// have no such column.
std::vector<std::string> triggersSql(bool sqlSecurity)
{
    // Without the column, SECURITY is a constant -1, so the caller reads the same column either
    // way and treats the trigger as not set.
    return {
        "select trim(t.rdb$trigger_name) as TRIGGERNAME, t.rdb$trigger_type as TRIGGERTYPE,",
        "       t.rdb$trigger_source as TRIGGERSOURCE, t.rdb$trigger_blr as TRIGGERBLR,",
        sqlSecurity ? "       case when t.rdb$sql_security is null then -1 when t.rdb$sql_security then 1 else 0 end"
                      " as SECURITY"
                    : "       -1 as SECURITY",
        "from rdb$triggers t",
        "where t.rdb$relation_name = 'IMAGES'",
        "  and coalesce(t.rdb$trigger_inactive, 0) = 0",
        "  and coalesce(t.rdb$system_flag, 0) = 0",
        "order by t.rdb$trigger_sequence, t.rdb$trigger_name",
    };
}

// The owner of IMAGES, who owns its triggers, and the table's SQL SECURITY.
std::vector<std::string> imagesSql(bool sqlSecurity)
{
    // The same -1 fallback applies here. If no row comes back, the caller keeps an empty owner and
    // -1, which falls back to the database's default.
    return {
        "select trim(r.rdb$owner_name) as OWNERNAME,",
        sqlSecurity ? "       case when r.rdb$sql_security is null then -1 when r.rdb$sql_security then 1 else 0 end"
                      " as SECURITY"
                    : "       -1 as SECURITY",
        "from rdb$relations r where r.rdb$relation_name = 'IMAGES'",
    };
}

// What the trigger depends on, by kind: 0 table, 1 view, 5 procedure, 7
// exception, 14 sequence (the server's object types); with the column, for
// IMAGES.IMAGE.
const std::vector<std::string> kUsesSql = {
    "select distinct trim(d.rdb$depended_on_name) as OBJECTNAME, d.rdb$depended_on_type as OBJECTTYPE,",
    "       coalesce(trim(d.rdb$field_name), '') as FIELDNAME",
    "from rdb$dependencies d",
    "where d.rdb$dependent_name = :TRIGGERNAME and d.rdb$dependent_type = 2",
    "order by 2, 1, 3",
};

// Rights on one object: of users and PUBLIC (user type 8) and roles (13),
// sorted out by the caller, and of the trigger (user type 2).
const std::vector<std::string> kHoldsSql = {
    "select distinct trim(p.rdb$privilege) as PRIV, p.rdb$user_type as GRANTEETYPE, trim(p.rdb$user) as GRANTEE,",
    "       p.rdb$object_type as OBJECTTYPE",
    "from rdb$user_privileges p",
    "where p.rdb$relation_name = :OBJECTNAME",
    "  and (p.rdb$user_type in (8, 13) or (p.rdb$user = :TRIGGERNAME and p.rdb$user_type = 2))",
};

// These match the numbers in the queries' comments: object types as rdb$dependencies and
// rdb$user_privileges give them, and grantee types from rdb$user_type.
constexpr int kObjectTable = 0;
constexpr int kObjectView = 1;
constexpr int kObjectProcedure = 5;
constexpr int kObjectException = 7;
constexpr int kObjectSequence = 14;
constexpr int kGranteeTrigger = 2;
constexpr int kGranteeUser = 8;
constexpr int kGranteeRole = 13;

// Turns the one-letter rdb$privilege code into the keyword used by the needs lists and by GRANT.
// An unknown code passes through unchanged, so holds compares it as it stands.
std::string privilegeName(const std::string& code)
{
    static const std::pair<const char*, const char*> names[] = {{"S", "SELECT"}, {"I", "INSERT"},     {"U", "UPDATE"},
                                                                {"D", "DELETE"}, {"R", "REFERENCES"}, {"X", "EXECUTE"},
                                                                {"G", "USAGE"}};
    for (const auto& [c, name] : names)
        if (code == c)
            return name;
    return code;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Keeps each holds list free of repeats: the same privilege can arrive through the user, PUBLIC
// and several roles.
void addOnce(std::vector<std::string>& list, const std::string& item)
{
    if (!contains(list, item))
        list.push_back(item);
}

// Whoever the trigger runs as holds it, or the trigger itself.
bool holds(const TriggerUse& use, const std::string& privilege)
{
    // A definer trigger whose owner may do everything needs nothing more. Otherwise a definer
    // trigger is judged by the owner's rights and an invoker trigger by the user's, and a right
    // granted to the trigger itself counts either way.
    if (use.definer && use.ownerMayDoEverything)
        return true;
    return contains(use.definer ? use.ownerHolds : use.userHolds, privilege) || contains(use.triggerHolds, privilege);
}

// The statement kinds (1 insert, 2 update, 3 delete) in the slots of a
// relation trigger's type; after the type is raised by one, the lowest bit
// tells before (0) from after (1) and each slot takes two bits.
std::vector<int> actions(int type)
{
    // Example: type 17 gives t = 18, binary 10010. Shift 1 gives 1 (insert), shift 3 gives 2
    // (update) and shift 5 gives 0, which is skipped; the result is {1, 2}. Type 3 gives t = 4 and
    // {2}.
    std::vector<int> list;
    // Types outside this range are not read as slots. The empty list makes triggerFiresOn print
    // the raw number and every firesOn* test return false.
    if (type <= 0 || type >= 8192)
        return list;
    const int t = type + 1;
    for (int shift = 1; shift <= 5; shift += 2)
        if (const int action = (t >> shift) & 3)
            list.push_back(action);
    return list;
}

// What a trigger's statements need on a table, its autonomous ones too.
std::vector<std::string> tableNeeds(const CompiledCode& code, const std::string& table)
{
    // ORs the flags of every entry for this table, so a right needed by any one of the entries
    // counts as needed.
    TableAccess all;
    for (const TableAccess& access : code.tables)
        if (access.table == table) {
            all.select = all.select || access.select;
            all.insert = all.insert || access.insert;
            all.update = all.update || access.update;
            all.erase = all.erase || access.erase;
        }
    return all.rightsNeeded();
}

} // namespace

std::string triggerFiresOn(int type)
{
    const std::vector<int> list = actions(type);
    if (list.empty())
        return "type " + std::to_string(type);
    // An even t means the lowest bit is 0, so the trigger fires before: type 17 becomes "before
    // insert or update".
    std::string text = (type + 1) % 2 == 0 ? "before " : "after ";
    static const char* const names[] = {"", "insert", "update", "delete"};
    for (std::size_t i = 0; i < list.size(); ++i)
        text += (i ? " or " : "") + std::string(names[list[i]]);
    return text;
}

// Each of these three is true when any slot of the type holds that statement kind. A multi-action
// trigger therefore answers true for each of its kinds.
bool firesOnInsert(int type)
{
    const std::vector<int> list = actions(type);
    return std::find(list.begin(), list.end(), 1) != list.end();
}

bool firesOnUpdate(int type)
{
    const std::vector<int> list = actions(type);
    return std::find(list.begin(), list.end(), 2) != list.end();
}

bool firesOnDelete(int type)
{
    const std::vector<int> list = actions(type);
    return std::find(list.begin(), list.end(), 3) != list.end();
}

// A trigger whose compiled form could not be read carries one Unread effect, so it counts here
// too.
bool leavesTraces(const std::vector<ImagesTrigger>& triggers)
{
    return std::any_of(triggers.begin(), triggers.end(), [](const ImagesTrigger& t) { return !t.lasting.empty(); });
}

// withheld records that traces may not be left. The counts and the uncountable flag cover the
// effects of every trigger that leaves traces, pooled together.
TraceCheck traceCheck(const std::vector<ImagesTrigger>& triggers, const std::string& option, bool leaveTraces)
{
    TraceCheck check;
    check.option = option;
    check.withheld = !leaveTraces;
    std::vector<LastingEffect> effects;
    for (const ImagesTrigger& t : triggers) {
        if (t.lasting.empty())
            continue;
        check.triggers.push_back(t.name);
        effects.insert(effects.end(), t.lasting.begin(), t.lasting.end());
    }
    check.counts = traceCounts(effects);
    check.uncountable =
        std::any_of(effects.begin(), effects.end(), [](const LastingEffect& e) { return !e.countable(); });
    return check;
}

// Sequences and procedures need one right each, so the answer is only Covered or Missing.
// Exceptions and tables can come out CannotTell when their need is unknown.
TriggerUse::Verdict TriggerUse::verdict() const
{
    switch (kind) {
    case Kind::Sequence:
        return holds(*this, "USAGE") ? Verdict::Covered : Verdict::Missing;
    case Kind::Procedure:
        return holds(*this, "EXECUTE") ? Verdict::Covered : Verdict::Missing;
    case Kind::Exception:
        if (holds(*this, "USAGE"))
            return Verdict::Covered;
        // An exception that is not known to be raised, because the trigger's actions are unknown,
        // may need no right at all.
        return raised == Raised::Yes ? Verdict::Missing : Verdict::CannotTell;
    case Kind::Table: {
        if (definer && ownerMayDoEverything)
            return Verdict::Covered;
        // needs is filled only from a compiled form, so only then can the exact missing rights
        // decide.
        if (!needs.empty())
            return rightsMissing().empty() ? Verdict::Covered : Verdict::Missing;
        // With no rights at all on the table, any use of it fails, whatever the use is.
        if ((definer ? ownerHolds : userHolds).empty() && triggerHolds.empty())
            return Verdict::Missing;
        // With the need unknown, only all four statement rights are sure to be enough; fewer than
        // four leaves the answer open.
        const bool all =
            holds(*this, "SELECT") && holds(*this, "INSERT") && holds(*this, "UPDATE") && holds(*this, "DELETE");
        return all ? Verdict::Covered : Verdict::CannotTell;
    }
    case Kind::Other:
        break;
    }
    return Verdict::CannotTell;
}

std::string TriggerUse::described() const
{
    switch (kind) {
    case Kind::Table:
        return "table " + name;
    case Kind::Procedure:
        return "procedure " + name;
    case Kind::Sequence:
        return "sequence " + name;
    case Kind::Exception:
        return "exception " + name;
    case Kind::Other:
        break;
    }
    return name;
}

// For a sequence, exception or procedure, this returns the right that kind requires, whether or
// not it is held. For a table, it returns the needed rights not held, joined by ", ", and is empty
// when needs is empty.
std::string TriggerUse::rightsMissing() const
{
    switch (kind) {
    case Kind::Sequence:
    case Kind::Exception:
        return "USAGE";
    case Kind::Procedure:
        return "EXECUTE";
    case Kind::Table: {
        std::string missing;
        for (const std::string& right : needs)
            if (!(definer && ownerMayDoEverything) && !holds(*this, right))
                missing += (missing.empty() ? "" : ", ") + right;
        return missing;
    }
    case Kind::Other:
        break;
    }
    return {};
}

std::string TriggerUse::grantToTrigger(const std::string& trigger) const
{
    switch (kind) {
    case Kind::Procedure:
        return "GRANT EXECUTE ON PROCEDURE " + name + " TO TRIGGER " + trigger + ";";
    case Kind::Sequence:
        return "GRANT USAGE ON SEQUENCE " + name + " TO TRIGGER " + trigger + ";";
    case Kind::Exception:
        return "GRANT USAGE ON EXCEPTION " + name + " TO TRIGGER " + trigger + ";";
    case Kind::Table:
        // Nothing is offered for a table whose needs are unknown or already held, since then
        // rightsMissing is empty.
        if (const std::string missing = rightsMissing(); !missing.empty())
            return "GRANT " + missing + " ON " + name + " TO TRIGGER " + trigger + ";";
        break;
    case Kind::Other:
        break;
    }
    return {};
}

// When the trigger's actions are known, they decide. Otherwise the dependencies stand in: a before
// trigger touching IMAGE, or any exception it depends on, may decide row by row.
bool ImagesTrigger::decidesPerRow() const
{
    if (actionsKnown())
        return setsImage || !raises.empty() || reraises;
    return (before && readsImage) || dependsOnException;
}

std::vector<ImagesTrigger> readUpdateTriggers(PictureStore& store, const DatabaseMode& mode, const Roles& roles,
                                              const std::string& user)
{
    std::string owner;
    int tableSecurity = -1;
    store.readRecords("qryImagesOwner", imagesSql(mode.sqlSecurity), [&](const RecordRow& row) {
        owner = row.text("OWNERNAME");
        tableSecurity = row.integer("SECURITY");
    });

    std::vector<ImagesTrigger> triggers;
    std::map<std::string, CompiledCode> codes;
    store.readRecords("qryTriggers", triggersSql(mode.sqlSecurity), [&](const RecordRow& row) {
        {
            const int type = row.integer("TRIGGERTYPE");
            // Multi-action triggers are kept when one of their slots is update. Triggers that fire
            // only on insert or delete are dropped.
            if (!firesOnUpdate(type))
                return;
            ImagesTrigger trigger;
            trigger.name = row.text("TRIGGERNAME");
            trigger.firesOn = triggerFiresOn(type);
            trigger.owner = owner;
            // Firebird 4.0.5 runs the trigger with its owner's rights when
            // the trigger says DEFINER, or when its table does (its own
            // SQL SECURITY, else the database's default) whatever the
            // trigger says: tried, an INVOKER trigger of a DEFINER table
            // wrote where only the owner might.
            const int own = row.integer("SECURITY");
            // A table SECURITY of -1 means not set, so the database's default decides. own == 0
            // cannot override a definer table, as the note above says.
            const bool tableDefiner = tableSecurity >= 0 ? tableSecurity == 1 : mode.defaultDefiner;
            if (own == 1) {
                trigger.definer = true;
                trigger.securityFrom = "its own";
            } else if (tableDefiner) {
                trigger.definer = true;
                trigger.securityFrom = tableSecurity >= 0 ? "IMAGES's" : "the database's default";
            }
            // The same parity test as in triggerFiresOn: an even type + 1 means before.
            trigger.before = (type + 1) % 2 == 0;
            const std::string text = row.blob("TRIGGERSOURCE");
            // Source made only of whitespace counts as unknown.
            trigger.sourceKnown = text.find_first_not_of(" \t\r\n") != std::string::npos;
            // The compiled form is preferred to the source text, and only it enters codes. Lasting
            // effects and table needs are then followed only for triggers with a readable compiled
            // form.
            const std::optional<std::vector<std::string>> printout =
                row.isNull("TRIGGERBLR") ? std::nullopt : printBlr(defaultClientLibrary(), row.blob("TRIGGERBLR"));
            if (printout) {
                const CompiledCode code = readCompiledCode(*printout, kNewContext);
                trigger.compiledRead = true;
                // Only a before trigger's assignment to the new picture is counted as setting it.
                trigger.setsImage = trigger.before && code.setsNewImage;
                trigger.raises = code.raises;
                trigger.reraises = code.reraises;
                codes[trigger.name] = code;
            } else if (trigger.sourceKnown) {
                const TriggerSourceFacts facts = readTriggerSource(text);
                trigger.setsImage = trigger.before && facts.setsImage;
                trigger.raises = facts.raises;
                trigger.reraises = facts.reraises;
            }
            triggers.push_back(std::move(trigger));
        }
    });
    // What each leaves behind, followed through the records; where its
    // compiled form cannot be read, the records do not tell.
    for (ImagesTrigger& trigger : triggers) {
        // Without a compiled form, a single Unread effect marks the trigger's traces as untold.
        if (const auto code = codes.find(trigger.name); code != codes.end())
            trigger.lasting = lastingEffects(store, code->second);
        else
            trigger.lasting = {LastingEffect{LastingEffect::Kind::Unread, "", "", ""}};
    }
    // Before triggers fire before after triggers, each group by position.
    std::stable_sort(triggers.begin(), triggers.end(), [](const ImagesTrigger& a, const ImagesTrigger& b) {
        // A before trigger ranks ahead of an after trigger and nothing else is ordered.
        // stable_sort keeps the query's sequence-then-name order within each group.
        return a.firesOn.rfind("before", 0) == 0 && b.firesOn.rfind("after", 0) == 0;
    });

    // The roles are looked up once, for the user and the owner, and reused for every trigger and
    // object.
    const std::vector<std::string> userRoles = roles.inUse(user);
    const std::vector<std::string> ownerRoles = roles.inUse(owner);
    for (ImagesTrigger& trigger : triggers) {
        const RecordParams ofTrigger = {{"TRIGGERNAME", ExactValue::varchar(trigger.name)}};
        store.readRecords(
            "qryTriggerUses", kUsesSql,
            [&](const RecordRow& uses) {
                const std::string name = uses.text("OBJECTNAME");
                const int type = uses.integer("OBJECTTYPE");
                TriggerUse use;
                use.name = name;
                // Views take the table path, with the same rights.
                use.kind = type == kObjectTable || type == kObjectView ? TriggerUse::Kind::Table
                           : type == kObjectProcedure                  ? TriggerUse::Kind::Procedure
                           : type == kObjectSequence                   ? TriggerUse::Kind::Sequence
                           : type == kObjectException                  ? TriggerUse::Kind::Exception
                                                                       : TriggerUse::Kind::Other;
                // IMAGES yields no TriggerUse. The query's distinct rows, one per column, only set
                // readsImage when one of them names IMAGE.
                if (use.kind == TriggerUse::Kind::Table && name == "IMAGES") {
                    // The update's own table; its column IMAGE tells that the
                    // trigger reads or sets the picture.
                    trigger.readsImage = trigger.readsImage || uses.text("FIELDNAME") == "IMAGE";
                    return;
                }
                if (use.kind == TriggerUse::Kind::Other)
                    return; // functions, collations, domains need no right
                if (use.kind == TriggerUse::Kind::Exception) {
                    trigger.dependsOnException = true;
                    // A WHEN block that catches it needs no right; raising it
                    // needs USAGE.
                    if (trigger.actionsKnown() && !contains(trigger.raises, name))
                        return;
                    use.raised = trigger.actionsKnown() ? TriggerUse::Raised::Yes : TriggerUse::Raised::Unknown;
                }
                // The query orders by type, name, then column, so the rows for one object come
                // together. Comparing with the last use is enough to merge them.
                if (!trigger.uses.empty() && trigger.uses.back().name == name && trigger.uses.back().kind == use.kind)
                    return; // the same object by another of its columns
                use.definer = trigger.definer;
                use.ownerMayDoEverything = DatabaseMode::mayDoEverything(owner);
                // Needs come only from a compiled form and only for tables. Otherwise they stay
                // empty and verdict falls back to its coarser tests.
                if (const auto code = codes.find(trigger.name);
                    code != codes.end() && use.kind == TriggerUse::Kind::Table)
                    use.needs = tableNeeds(code->second, name);
                const RecordParams onObject = {{"OBJECTNAME", ExactValue::varchar(name)},
                                               {"TRIGGERNAME", ExactValue::varchar(trigger.name)}};
                store.readRecords(
                    "qryTriggerRights", kHoldsSql,
                    [&](const RecordRow& rights) {
                        const int objectType = rights.integer("OBJECTTYPE");
                        // rdb$relation_name can name objects of different kinds, so only grants on
                        // the dependency's own kind are kept. For a table use, both table and view
                        // grants count.
                        const bool sameKind = use.kind == TriggerUse::Kind::Table
                                                  ? objectType == kObjectTable || objectType == kObjectView
                                                  : objectType == type;
                        if (!sameKind)
                            return;
                        const std::string privilege = privilegeName(rights.text("PRIV"));
                        const std::string grantee = rights.text("GRANTEE");
                        const int granteeType = rights.integer("GRANTEETYPE");
                        // Rights granted to a trigger are kept only in triggerHolds. The query
                        // limits them to this trigger.
                        if (granteeType == kGranteeTrigger) {
                            addOnce(use.triggerHolds, privilege);
                            return;
                        }
                        const bool isUser = granteeType == kGranteeUser;
                        const bool isRole = granteeType == kGranteeRole;
                        // One grant can count for both the user and the owner. A grant to PUBLIC,
                        // for example, lands in userHolds and ownerHolds.
                        if ((isUser && (grantee == user || grantee == "PUBLIC")) ||
                            (isRole && contains(userRoles, grantee)))
                            addOnce(use.userHolds, privilege);
                        if ((isUser && (grantee == owner || grantee == "PUBLIC")) ||
                            (isRole && contains(ownerRoles, grantee)))
                            addOnce(use.ownerHolds, privilege);
                    },
                    onObject);
                trigger.uses.push_back(std::move(use));
            },
            ofTrigger);
    }
    return triggers;
}

} // namespace dwindle::check
