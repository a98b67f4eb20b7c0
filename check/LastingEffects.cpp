/*
 * Follows compiled code through the records to find what it leaves behind: sequences it or an
 * identity column advances, writes inside autonomous transactions, inserts into external-file
 * tables, dynamic SQL, external routines, and code that could not be read. Follower reads the
 * triggers that each write fires and the BLR of each routine called, prints it through the client
 * library, and follows that in turn. Each trigger or routine is followed once for each of the two
 * autonomy states. traceCounts turns the effects into one entry per sequence or table. countTraces
 * reads their current values on a connection of its own, filling either the before or the after
 * value.
 */
#include "LastingEffects.h"

#include "Triggers.h"
#include "core/FailureText.h"
#include "core/Stream.h"
#include "db/BlrText.h"
#include "db/ClientLibrary.h"
#include "db/PictureStore.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace dwindle::check {

namespace {

// A procedure: its compiled form, or the engine that runs it outside the
// database (a UDR).
const std::vector<std::string> kProcedureSql = {
    "select p.rdb$procedure_blr as BLR, trim(coalesce(p.rdb$engine_name, '')) as ENGINE",
    "from rdb$procedures p",
    "where p.rdb$procedure_name = :NAME and coalesce(p.rdb$package_name, '') = :PACKAGE",
};

// A function: its compiled form, or the engine (a UDR) or the library (a
// UDF, DECLARE EXTERNAL FUNCTION) that runs it; the server's own ones need
// no reading.
const std::vector<std::string> kFunctionSql = {
    "select f.rdb$function_blr as BLR, trim(coalesce(f.rdb$engine_name, '')) as ENGINE,",
    "       trim(coalesce(f.rdb$module_name, '')) as MODULE, coalesce(f.rdb$system_flag, 0) as SYSTEMFLAG",
    "from rdb$functions f",
    "where f.rdb$function_name = :NAME and coalesce(f.rdb$package_name, '') = :PACKAGE",
};

// The active triggers of a table, which a write to it fires.
const std::vector<std::string> kTableTriggersSql = {
    "select trim(t.rdb$trigger_name) as NAME, t.rdb$trigger_type as TRIGGERTYPE, t.rdb$trigger_blr as BLR",
    "from rdb$triggers t",
    "where t.rdb$relation_name = :TABLENAME",
    "  and coalesce(t.rdb$trigger_inactive, 0) = 0",
    "  and coalesce(t.rdb$system_flag, 0) = 0",
    "order by t.rdb$trigger_sequence, t.rdb$trigger_name",
};

// The sequences behind a table's identity columns (GENERATED ... AS
// IDENTITY), which an insert advances unless it gives the column a value.
const std::vector<std::string> kIdentitySql = {
    "select trim(f.rdb$field_name) as FIELDNAME, trim(f.rdb$generator_name) as GENERATORNAME",
    "from rdb$relation_fields f",
    "where f.rdb$relation_name = :TABLENAME and f.rdb$generator_name is not null",
    "order by f.rdb$field_position",
};

// An empty result means the table is stored in the database; it is also what externalFile returns
// when no row matches.
const std::vector<std::string> kExternalFileSql = {
    "select trim(coalesce(r.rdb$external_file, '')) as EXTERNALFILE",
    "from rdb$relations r where r.rdb$relation_name = :TABLENAME",
};

// Returns nullopt for an empty BLR or one that the client library cannot print; each caller
// reports either as an Unread effect.
std::optional<CompiledCode> compiled(const std::string& blr, int newContext)
{
    if (blr.empty())
        return std::nullopt;
    const std::optional<std::vector<std::string>> printout = printBlr(defaultClientLibrary(), blr);
    if (!printout)
        return std::nullopt;
    return readCompiledCode(*printout, newContext);
}

// Package P and routine R give "P.R"; outside a package the bare name.
std::string qualified(const std::string& package, const std::string& name)
{
    return package.empty() ? name : package + "." + name;
}

// Follows code through the records, gathering what it leaves.
class Follower {
public:
    explicit Follower(PictureStore& store) : store_(store) {}

    // autonomous: the code runs inside an autonomous transaction, where
    // every write commits on its own.
    void follow(const CompiledCode& code, const std::string& via, bool autonomous)
    {
        for (const std::string& sequence : code.advances)
            add({LastingEffect::Kind::Sequence, sequence, "", via});
        if (code.dynamicSql)
            add({LastingEffect::Kind::DynamicSql, "", "", via});
        // Only writes matter here: a read fires no trigger and leaves nothing behind.
        for (const TableAccess& table : code.tables) {
            if (!table.writes())
                continue;
            // Autonomy passes down the chain: once code runs autonomously, everything it reaches
            // through triggers and calls is followed as autonomous too, and each table written
            // there is reported as Autonomous.
            const bool committed = autonomous || table.autonomous;
            if (committed)
                add({LastingEffect::Kind::Autonomous, table.table, "", via});
            // External files and identity sequences are looked up only for inserts. Every identity
            // column of the table is reported, whichever columns the insert fills.
            if (table.insert) {
                if (const std::string file = externalFile(table.table); !file.empty())
                    add({LastingEffect::Kind::ExternalFile, table.table, file, via});
                for (const auto& [column, sequence] : identities(table.table))
                    add({LastingEffect::Kind::Sequence, sequence, "",
                         through("the identity column " + table.table + "." + column, via)});
            }
            followTriggers(table, via, committed);
        }
        // A call is autonomous when the code around it is, or when the call sits in an autonomous
        // block of its own.
        for (const RoutineCall& call : code.calls)
            followCall(call, via, autonomous || call.autonomous);
    }

    // In the order found, with no two effects equal; one sequence reached by two paths gives two
    // entries, because via differs.
    std::vector<LastingEffect> effects;

private:
    // Example: here "trigger T of LOG" and via "procedure P" give "trigger T of LOG (through
    // procedure P)"; via may itself end in "(through ...)", so chains nest.
    static std::string through(const std::string& here, const std::string& via)
    {
        return via.empty() ? here : here + " (through " + via + ")";
    }

    // Linear search over whole effects; this keeps out an effect reached again with the same path.
    void add(LastingEffect effect)
    {
        if (std::find(effects.begin(), effects.end(), effect) == effects.end())
            effects.push_back(std::move(effect));
    }

    // The key includes autonomy, so a trigger reached both ordinarily and autonomously is followed
    // once in each state, since its writes count differently. The set also ends cycles, such as
    // triggers or procedures that reach each other.
    bool firstVisit(const std::string& key, bool autonomous)
    {
        return visited_.insert(key + (autonomous ? "/autonomous" : "")).second;
    }

    std::string externalFile(const std::string& table)
    {
        std::string file;
        store_.readRecords("qryTraceExternalFile", kExternalFileSql,
                           [&](const RecordRow& row) { file = row.text("EXTERNALFILE"); },
                           {{"TABLENAME", ExactValue::varchar(table)}});
        return file;
    }

    // Column and sequence of each identity column of the table.
    std::vector<std::pair<std::string, std::string>> identities(const std::string& table)
    {
        std::vector<std::pair<std::string, std::string>> found;
        store_.readRecords(
            "qryTraceIdentity", kIdentitySql,
            [&](const RecordRow& row) { found.emplace_back(row.text("FIELDNAME"), row.text("GENERATORNAME")); },
            {{"TABLENAME", ExactValue::varchar(table)}});
        return found;
    }

    // Only triggers whose type fires on one of the table's written events are kept. They are
    // gathered first and followed after the read ends, so the record reads that follow makes never
    // run inside this query's callback.
    void followTriggers(const TableAccess& table, const std::string& via, bool autonomous)
    {
        struct Found {
            std::string name;
            std::string blr;
        };
        std::vector<Found> found;
        store_.readRecords("qryTraceTriggers", kTableTriggersSql,
                           [&](const RecordRow& row) {
                               const int type = row.integer("TRIGGERTYPE");
                               if ((table.insert && firesOnInsert(type)) || (table.update && firesOnUpdate(type)) ||
                                   (table.erase && firesOnDelete(type)))
                                   found.push_back({row.text("NAME"), row.blob("BLR")});
                           },
                           {{"TABLENAME", ExactValue::varchar(table.table)}});
        for (const Found& trigger : found) {
            if (!firstVisit("trigger " + trigger.name, autonomous))
                continue;
            const std::string here = through("trigger " + trigger.name + " of " + table.table, via);
            // Trigger code sees NEW under kNewContext.
            if (const std::optional<CompiledCode> code = compiled(trigger.blr, kNewContext))
                follow(*code, here, autonomous);
            else
                add({LastingEffect::Kind::Unread, "", "", here});
        }
    }

    void followCall(const RoutineCall& call, const std::string& via, bool autonomous)
    {
        const bool procedure = call.kind == RoutineCall::Kind::Procedure;
        const std::string name = qualified(call.package, call.name);
        // Checked before any record is read, so a routine that calls itself, directly or by a
        // cycle, is read and followed only once per autonomy state.
        if (!firstVisit((procedure ? "procedure " : "function ") + name, autonomous))
            return;
        const std::string here = through((procedure ? "procedure " : "function ") + name, via);
        bool found = false, system = false, external = false;
        std::string blr;
        store_.readRecords(procedure ? "qryTraceProcedure" : "qryTraceFunction",
                           procedure ? kProcedureSql : kFunctionSql,
                           [&](const RecordRow& row) {
                               // Only the first matching row is used.
                               if (found)
                                   return;
                               found = true;
                               // The "!procedure &&" short-circuits, so the procedure query, which
                               // has no SYSTEMFLAG or MODULE column, is never asked for them.
                               system = !procedure && row.integer("SYSTEMFLAG") != 0;
                               external = !row.text("ENGINE").empty() || (!procedure && !row.text("MODULE").empty());
                               blr = row.blob("BLR");
                           },
                           {{"NAME", ExactValue::varchar(call.name)}, {"PACKAGE", ExactValue::varchar(call.package)}});
        if (system)
            return; // the server's own
        if (external) {
            // The effect is named by the routine and carries the caller's path, not a path through
            // itself.
            add({LastingEffect::Kind::ExternalRoutine, name, "", via});
            return;
        }
        // No row found leaves blr empty, so an unknown routine also ends as Unread; -1 because a
        // routine has no NEW context.
        if (const std::optional<CompiledCode> code = compiled(blr, -1))
            follow(*code, here, autonomous);
        else
            add({LastingEffect::Kind::Unread, "", "", here});
    }

    PictureStore& store_;
    std::set<std::string> visited_;
};

// A name as a statement writes it: bare where it reads the same in upper
// case, quoted otherwise.
std::string sqlName(const std::string& name)
{
    // PHOTOS stays bare. Photos becomes "Photos". A name that starts with a digit or an underscore
    // is quoted. A double quote inside is doubled, so a"b becomes "a""b".
    const bool plain = !name.empty() && std::isupper(static_cast<unsigned char>(name[0])) &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           const auto u = static_cast<unsigned char>(c);
                           return std::isupper(u) || std::isdigit(u) || c == '_' || c == '$';
                       });
    if (plain)
        return name;
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

// The top-level code starts with no path and no autonomy, so its own writes count as autonomous
// only inside its own autonomous blocks.
std::vector<LastingEffect> lastingEffects(PictureStore& store, const CompiledCode& code)
{
    Follower follower(store);
    follower.follow(code, "", false);
    return follower.effects;
}

// One count per distinct kind and name: sequence G reached by two paths gives one count, while a
// table and a sequence sharing a name stay two.
std::vector<TraceCount> traceCounts(const std::vector<LastingEffect>& effects)
{
    std::vector<TraceCount> counts;
    for (const LastingEffect& effect : effects) {
        if (!effect.countable())
            continue;
        const bool sequence = effect.kind == LastingEffect::Kind::Sequence;
        const bool known = std::any_of(counts.begin(), counts.end(), [&](const TraceCount& c) {
            return c.sequence == sequence && c.name == effect.name;
        });
        if (!known) {
            TraceCount count;
            count.sequence = sequence;
            count.name = effect.name;
            counts.push_back(std::move(count));
        }
    }
    return counts;
}

// Opens its own read-only connection. A query that fails is recorded on that count and the others
// are still read.
void countTraces(const DatabaseLocation& where, std::vector<TraceCount>& counts, bool after)
{
    if (counts.empty())
        return;
    PictureStore store(defaultClientLibrary(), 0);
    store.SetReadOnly(true);
    store.Connect(where);
    for (TraceCount& count : counts) {
        // GEN_ID with a step of 0 returns the sequence's current value without advancing it.
        const std::string sql = count.sequence ? "select gen_id(" + sqlName(count.name) + ", 0) as N from rdb$database"
                                               : "select count(*) as N from " + sqlName(count.name);
        try {
            store.readRecords("qryTraceCount", {sql}, [&](const RecordRow& row) {
                (after ? count.after : count.before) = std::stoll(row.text("N"));
            });
        } catch (...) {
            // Keeps the first failure, so a failure in the before reading is not overwritten by
            // one in the after reading.
            if (count.failure.empty())
                count.failure = failureText(describeFailure(std::current_exception()).message);
        }
    }
    // The transaction only read, so it is rolled back; a failure that Release reports is thrown to
    // the caller.
    store.Rollback();
    if (std::exception_ptr failure = store.Release())
        std::rethrow_exception(failure);
}

} // namespace dwindle::check
