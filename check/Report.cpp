/*
 * Writes the check's report. The head covers the database, its mode and view, the rights, the
 * triggers of IMAGES, and what --try-write and the trace check found. Below it come the plan's
 * figures and tables of the rows that stop the run, the damaged pictures and the bytes a trigger
 * changed. ReportHeader holds what was learned from the server, and Assessment what the plan adds.
 * writeReport, writeHeadOnly and writeEstimate are the entry points; writeEstimate gives one line
 * of numbers instead. Each line starts with a ten-column label, and continuation lines with ten
 * spaces.
 */
#include "Report.h"

#include "HeldRow.h"
#include "core/FailureText.h"
#include "core/Text.h"
#include "run/RowRules.h"
#include "run/Runner.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace dwindle::check {

namespace {

std::string format(const char* pattern, double value)
{
    // Output longer than 63 characters is cut short by snprintf, which is ample for one number and
    // its unit.
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string megabytes(std::int64_t bytes)
{
    // Decimal megabytes: 2500000 bytes gives "2.5 MB".
    return format("%.1f MB", static_cast<double>(bytes) / 1e6);
}

std::string duration(double seconds)
{
    // Under a minute, the seconds are rounded but never shown below one: 0.2 gives "1 s".
    if (seconds < 60)
        return format("%.0f s", std::max(seconds, 1.0));
    // Rounds to the nearest second first. 125.3 gives "2 min 5 s", and 3725.4 gives 3725, that is
    // "1 h 2 min". The hours form drops the seconds.
    const long whole = static_cast<long>(seconds + 0.5);
    char text[64];
    if (whole < 3600)
        std::snprintf(text, sizeof text, "%ld min %ld s", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld h %ld min", whole / 3600, (whole % 3600) / 60);
    return text;
}

// "1 picture", "3 pictures".
std::string count(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string name(const RowOutcome& row)
{
    return row.lastName + ", " + row.firstName;
}

std::string joined(const std::vector<std::string>& items, const char* separator = ", ")
{
    // An empty list gives empty text. The separator goes only between items.
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

// What a run that writes is subject to when a trigger decides row by row:
// ", unless the trigger T refuses or changes a row (dwindle-check --rehearse
// tells)"; empty when no trigger does.
std::string perRowProviso(const Assessment& a)
{
    const std::vector<std::string>& names = a.perRowTriggers;
    if (names.empty())
        return {};
    // The article and verb agree with the count. Two names give "the triggers A or B refuse or
    // change a row".
    return ", unless the trigger" + std::string(names.size() == 1 ? " " : "s ") + listedNames(names, " or ") +
           (names.size() == 1 ? " refuses or changes a row" : " refuse or change a row") +
           " (dwindle-check --rehearse tells)";
}

} // namespace

std::string oneLine(const std::string& message)
{
    // Joins the message's lines with " / ". It drops a trailing carriage return from each line and
    // skips empty lines, so "a\r\n\nb\n" gives "a / b".
    std::string text;
    for (std::size_t at = 0; at < message.size();) {
        const std::size_t end = message.find('\n', at);
        std::string line = message.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            text += (text.empty() ? "" : " / ") + line;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return text;
}

namespace {

// What makes rights held through a role that is not in use count for Run.
void writeIdleRoles(std::ostream& out, const ReportHeader& header)
{
    // Collects each role once, in the order first met across the missing rights. For each role it
    // then lists the missing rights that role holds, or "them" when it holds all of them.
    const RightsCheck& r = header.rights;
    std::vector<std::string> roles;
    for (const MissingRight& m : r.missing)
        for (const std::string& role : m.idleRoles)
            if (std::find(roles.begin(), roles.end(), role) == roles.end())
                roles.push_back(role);
    for (const std::string& role : roles) {
        std::vector<std::string> held;
        for (const MissingRight& m : r.missing)
            if (std::find(m.idleRoles.begin(), m.idleRoles.end(), role) != m.idleRoles.end())
                held.push_back(describeRight(m.right));
        out << "          the role " << role << " holds "
            << (held.size() == r.missing.size() ? std::string("them") : joined(held));
        // The advice turns on whether the server has default roles. Where it does, one GRANT
        // DEFAULT replaces the GRANTs above; otherwise those GRANTs stand.
        if (r.defaultRolesExist)
            out << ", but it is not a default role of " << header.user
                << " and Run names no role,\n          so they do not count; instead of the GRANTs above:\n"
                << "            GRANT DEFAULT " << role << " TO USER " << header.user << ";\n";
        else
            out << ", but Run names no role and Firebird 3 has no default roles,\n          so only rights of "
                << header.user << " itself or PUBLIC count: the GRANTs above\n";
    }
}

void writeRights(std::ostream& out, const ReportHeader& header, const Assessment& a)
{
    const RightsCheck& r = header.rights;
    // A missing schema is checked first: with no tables, no grant can be named.
    if (r.missing.empty() && !header.schemaMissing.empty()) {
        out << "rights    none to grant while the tables Run reads are missing\n";
    } else if (r.missing.empty() && r.throughRoles.empty()) {
        out << "rights    enough for Run\n";
    } else if (r.missing.empty()) {
        out << "rights    enough for Run, through the default role" << (r.throughRoles.size() == 1 ? " " : "s ")
            << joined(r.throughRoles, " and ") << " of " << header.user << " (in use though Run names no role)\n";
    } else {
        const bool select =
            std::any_of(r.missing.begin(), r.missing.end(), [](const MissingRight& m) { return m.select; });
        out << "rights    missing " << r.missing.size() << ", ";
        // A missing SELECT decides the wording first, since without it Run stops before its first
        // row. Otherwise a plan that writes nothing makes the rights needed only for writing.
        if (select)
            out << "without which Run stops at once, before its first row:\n";
        else if (a.planned && !a.firstWrite)
            out << "which Run needs to write a picture (it writes none here as things are):\n";
        else
            out << "without which Run stops at its first write:\n";
        for (const MissingRight& m : r.missing)
            out << "            " << grantStatement(m.right) << '\n';
        writeIdleRoles(out, header);
        if (!r.throughRoles.empty())
            out << "          the rest " << header.user << " holds through the default role"
                << (r.throughRoles.size() == 1 ? " " : "s ") << joined(r.throughRoles, " and ") << '\n';
    }

    // Rights beyond Run's needs: the tables it reads one line each, the rest
    // of the database in one line.
    std::map<std::string, std::vector<std::string>> onRunTables;
    std::vector<std::string> otherTables;
    std::size_t other = 0, otherPublic = 0;
    for (const TableRight& extra : r.beyondNeed) {
        if (runReads(extra.table)) {
            std::string right = extra.privilege + (extra.column.empty() ? "" : " (" + extra.column + ")");
            // Gives, for example, "UPDATE (IMAGE) to PUBLIC", "SELECT through R" for a right held
            // through a role, or the bare privilege for a right granted to the user directly.
            onRunTables[extra.table].push_back(right + (extra.grantee == "PUBLIC" ? " to PUBLIC"
                                                        : extra.grantedToRole     ? " through " + extra.grantee
                                                                                  : ""));
            continue;
        }
        ++other;
        otherPublic += extra.grantee == "PUBLIC" ? 1 : 0;
        if (std::find(otherTables.begin(), otherTables.end(), extra.table) == otherTables.end())
            otherTables.push_back(extra.table);
    }
    for (const auto& [table, rights] : onRunTables)
        out << "          more than Run needs on " << table << ": " << joined(rights) << '\n';
    // Three rights on two other tables, all to PUBLIC, give "3 rights on 2 other tables, all to
    // PUBLIC". With one of the three to PUBLIC it ends ", 1 of them to PUBLIC".
    if (other > 0)
        out << "          more than Run needs elsewhere: " << count(other, "right", "rights") << " on "
            << count(otherTables.size(), "other table", "other tables")
            << (otherPublic == 0       ? ""
                : otherPublic == other ? ", all to PUBLIC"
                                       : ", " + std::to_string(otherPublic) + " of them to PUBLIC")
            << '\n';
}

// Who holds what on a use: "PHOTOKEEPER holds INSERT; the trigger holds
// USAGE", of whoever the trigger runs as.
std::string holders(const TriggerUse& use, const ImagesTrigger& trigger, const std::string& user)
{
    // A definer trigger whose owner may do everything needs no list. Otherwise the holder named is
    // whoever the trigger runs as, followed by the trigger's own rights. The text is empty when
    // neither holds anything.
    if (use.definer && use.ownerMayDoEverything)
        return trigger.owner + ", whose rights it runs with, may do everything";
    const std::vector<std::string>& runsAsHolds = use.definer ? use.ownerHolds : use.userHolds;
    std::string text;
    if (!runsAsHolds.empty())
        text = (use.definer ? trigger.owner : user) + " holds " + joined(runsAsHolds);
    if (!use.triggerHolds.empty())
        text += (text.empty() ? "the trigger holds " : "; the trigger holds ") + joined(use.triggerHolds);
    return text;
}

std::string rightNeeded(const TriggerUse& use)
{
    const std::string missing = use.rightsMissing();
    return missing.empty() ? "a right on it" : missing + " on it";
}

void writeUse(std::ostream& out, const ReportHeader& header, const Assessment& a, const ImagesTrigger& t,
              const TriggerUse& use)
{
    const std::string runsAs = use.definer ? t.owner : header.user;
    out << "            " << use.described() << ": ";
    // The switch follows the assessment's verdict, which can differ from what the records alone
    // say. The recorded verdict tells apart, under CannotTell, a case where the records show no
    // right yet the server let the update through.
    const TriggerUse::Verdict recorded = use.verdict();
    switch (a.verdictOf(use)) {
    case TriggerUse::Verdict::Covered:
        out << holders(use, t, header.user) << '\n';
        return;
    case TriggerUse::Verdict::Missing:
        out << "neither " << runsAs << " nor the trigger holds " << rightNeeded(use)
            << ": Run's first write fails there\n";
        break;
    case TriggerUse::Verdict::CannotTell:
        if (recorded == TriggerUse::Verdict::Missing)
            out << "the records show no right on it of " << runsAs
                << " or the trigger, yet the server lets Run's update through: the records do not tell all\n";
        else if (use.kind == TriggerUse::Kind::Exception)
            out << "nobody holds USAGE on it; whether the trigger raises it (which needs USAGE) or only catches "
                   "it, the records do not tell (they hold no source)\n";
        else
            out << holders(use, t, header.user) << "; whether the trigger needs more, the records do not tell\n";
        // Under CannotTell, only the exception case goes on to a GRANT line; every Missing case
        // gets one. A GRANT line is written only when grantToTrigger returns text.
        if (recorded == TriggerUse::Verdict::Missing || use.kind != TriggerUse::Kind::Exception)
            return;
        break;
    }
    if (const std::string grant = use.grantToTrigger(t.name); !grant.empty())
        out << "              " << grant << '\n';
}

// What a trigger does to a row, as its source tells.
void writeRowDecision(std::ostream& out, const ImagesTrigger& t)
{
    // Without known actions the wording guesses from what is known. A before trigger that reads
    // IMAGE may set the picture, and one that depends on an exception may refuse the row.
    if (!t.decidesPerRow())
        return;
    if (!t.actionsKnown()) {
        out << "            its source is not in the records (stripped), nor can its compiled form be read here: "
               "whether it "
            << (t.before && t.readsImage && t.dependsOnException ? "sets the new picture or refuses a row"
                : t.before && t.readsImage                       ? "sets the new picture"
                                                                 : "refuses a row")
            << ", they do not tell; only dwindle-check --rehearse weighs it\n";
        return;
    }
    std::vector<std::string> does;
    if (t.setsImage)
        does.push_back("sets the new picture (new.IMAGE)");
    if (!t.raises.empty())
        does.push_back("raises " + joined(t.raises, " or "));
    if (t.reraises)
        does.push_back("raises again an error it catches");
    out << "            it " << joined(does, " and ")
        << ": it decides row by row what Run's write becomes, which only dwindle-check --rehearse weighs\n";
}

// What a trigger leaves that a rollback does not undo, one line each.
void writeLasting(std::ostream& out, const ImagesTrigger& t)
{
    // Definite effects say "stays" and the ones the records cannot show say "may stay". via is
    // shown in parentheses where the effect is reached through another procedure or trigger.
    for (const LastingEffect& e : t.lasting) {
        const std::string via = e.via.empty() ? "" : " (through " + e.via + ")";
        switch (e.kind) {
        case LastingEffect::Kind::Sequence:
            out << "            stays after a rollback: sequence " << e.name << ", which it advances" << via << '\n';
            break;
        case LastingEffect::Kind::Autonomous:
            out << "            stays after a rollback: what it writes into " << e.name
                << " in an autonomous transaction" << via << '\n';
            break;
        case LastingEffect::Kind::ExternalFile:
            out << "            stays after a rollback: what it inserts into " << e.name
                << ", kept in the external file " << e.file << via
                << "\n              (a server whose firebird.conf forbids external files, as "
                << "ExternalFileAccess = None does, refuses the insert, and Run's write with it)\n";
            break;
        case LastingEffect::Kind::ExternalRoutine:
            out << "            may stay after a rollback: what the external routine " << e.name
                << " does, which the records do not show" << via << '\n';
            break;
        case LastingEffect::Kind::DynamicSql:
            out << "            may stay after a rollback: what its EXECUTE STATEMENT does, which the records do not "
                   "show"
                << via << '\n';
            break;
        case LastingEffect::Kind::Unread:
            out << "            may stay after a rollback: what it leaves, its compiled form cannot be read here to "
                   "tell"
                << via << '\n';
            break;
        }
    }
}

void writeTriggers(std::ostream& out, const ReportHeader& header, const Assessment& a)
{
    if (header.triggers.empty()) {
        out << "triggers  none on IMAGES that an update fires\n";
    } else {
        // The first trigger's line carries the label, and every later line is indented to its
        // column.
        const char* lead = "triggers  ";
        for (const ImagesTrigger& t : header.triggers) {
            out << lead << t.name << " (" << t.firesOn << ")";
            if (t.definer)
                out << " runs with the rights of " << t.owner << ", the owner of IMAGES, not " << header.user << "'s ("
                    << t.securityFrom << " SQL SECURITY DEFINER), and";
            out << (t.uses.empty() ? " uses nothing that needs a right of its own" : " uses:") << '\n';
            lead = "          ";
            for (const TriggerUse& use : t.uses)
                writeUse(out, header, a, t, use);
            writeRowDecision(out, t);
            writeLasting(out, t);
        }
    }
    // A refusal that no trigger line above accounts for is still reported.
    if (header.updateRefusal && !a.refusalExplained)
        out << "          the server refuses Run's update all the same: " << *header.updateRefusal
            << " (the records above do not show why)\n";
    // The hint is offered only when no trial, rehearsal or trace check was made.
    if (!header.triggers.empty() && !header.trial && !header.rehearsed && !header.traces)
        out << "          dwindle-check --try-write proves Run's first write, triggers and all\n";
}

// The database's mode and IMAGES as a view, where they bear on Run's writes.
void writeWriteTarget(std::ostream& out, const ReportHeader& header, const Assessment& a)
{
    // Without a plan, Run is taken to write, since its first write cannot be ruled out.
    const bool writes = !a.planned || a.firstWrite;
    if (header.mode.readOnly) {
        if (writes)
            out << "mode      read-only: Run's first write fails with \"attempted update on read-only database.\";\n"
                   "          as SYSDBA: gfix -mode read_write -user SYSDBA -password \"$PW\" "
                << header.database << '\n';
        else
            out << "mode      read-only: Run writes no picture here as things are, so it changes nothing anyway\n";
    }
    const auto& view = header.mode.imagesView;
    if (!view)
        return;
    // Whether IMAGES has triggers is passed in, since an update trigger can take the writes of a
    // view that Firebird cannot update.
    const ImagesView::Updatable updatable = view->updatable(!header.triggers.empty());
    out << "view      IMAGES is a view";
    if (!view->reads.empty())
        out << " of " << joined(view->reads, " and ");
    // Both flags are false unless an update was probed, so an unprobed view falls to the last
    // branches.
    const bool refused = header.updateProbed && header.updateRefusal;
    const bool letThrough = header.updateProbed && !header.updateRefusal;
    switch (updatable) {
    case ImagesView::Updatable::Yes:
        if (refused)
            out << ", which Firebird updates as its table; the server refuses Run's update all the same (below)\n";
        else
            out << ", which Firebird updates as its table\n";
        return;
    case ImagesView::Updatable::ThroughTriggers:
        out << "; its update trigger" << (header.triggers.size() == 1 ? " takes" : "s take")
            << " Run's writes (below)\n";
        return;
    case ImagesView::Updatable::No:
        out << " that Firebird cannot update (" << view->why() << "), and no trigger of it takes the update";
        if (letThrough)
            out << ";\n          yet the server lets Run's update through: the records do not tell all\n";
        else if (!writes)
            out << ";\n          Run writes no picture here as things are, so it changes nothing anyway\n";
        else
            out << ":\n          Run's first write fails; the view belongs to the HR application, a question for "
                   "its owner\n";
        return;
    case ImagesView::Updatable::CannotTell:
        out << "; whether Firebird can update it the records do not tell (" << view->why() << ")";
        if (letThrough)
            out << ":\n          the server lets Run's update through\n";
        else if (refused)
            out << ":\n          the server refuses Run's update (below)\n";
        else
            out << '\n';
        return;
    }
}

// What --try-write found, under the triggers' lines whether or not a trigger
// fires.
void writeTrial(std::ostream& out, const ReportHeader& header)
{
    if (!header.trial)
        return;
    const std::optional<PlannedRow>& row = header.trial->row;
    // There are four outcomes: nothing tried because Run writes no picture, a write held by
    // another connection, any other failed write, and a write that went through.
    if (!row)
        out << "          --try-write: Run writes no picture here as things are; nothing was tried\n";
    else if (row->action == RowAction::Stop && row->heldByAnother)
        out << "          --try-write: the first write (row " << row->row << ") fails: " << heldRowMeaning()
            << "\n          (the server: " << oneLine(row->message) << ")\n          " << heldRowAdvice() << '\n';
    else if (row->action == RowAction::Stop)
        out << "          --try-write: the first write (row " << row->row << ") fails: " << oneLine(row->message)
            << '\n';
    else
        out << "          --try-write: the first write goes through (row " << row->row << ", rolled back)\n";
}

// What --try-write or --rehearse did where a trigger leaves traces: why it
// made no write, or what the write left.
void writeTraces(std::ostream& out, const ReportHeader& header)
{
    if (!header.traces)
        return;
    const TraceCheck& traces = *header.traces;
    // A withheld check names the triggers and the option that would write anyway. With --rehearse
    // it adds that the plan was made without writing.
    if (traces.withheld) {
        const bool one = traces.triggers.size() == 1;
        out << "          " << traces.option << ": " << (traces.option == "--rehearse" ? "not made" : "nothing written")
            << ": the trigger" << (one ? " " : "s ") << joined(traces.triggers, ", ") << (one ? " leaves" : " leave")
            << " what a rollback does not undo (above);\n"
            << "          dwindle-check " << traces.option << " --leave-traces writes all the same and counts it"
            << (traces.option == "--rehearse" ? "; the plan below is made without writing" : "") << '\n';
        return;
    }
    out << "          " << traces.option << " --leave-traces left, as counted before and after it:\n";
    for (const TraceCount& c : traces.counts) {
        out << "            " << (c.sequence ? "sequence " : "table ") << c.name << ": ";
        // Both counts are needed for a figure. With either missing, the count's failure text is
        // shown instead.
        if (c.before && c.after)
            out << (c.sequence ? "" : "rows ") << *c.before << " before, " << *c.after << " after\n";
        else
            out << "not counted: " << oneLine(c.failure) << '\n';
    }
    if (traces.uncountable)
        out << "            and what the check cannot count (\"may stay\" above)\n";
}

void writeHead(std::ostream& out, const ReportHeader& header, const Assessment& a)
{
    out << "database  " << header.database << '\n';
    out << "server    " << header.serverVersion << ", round trip " << format("%.2f ms", header.roundTripSeconds * 1e3)
        << '\n';
    if (!header.schemaMissing.empty()) {
        const char* lead = "tables    ";
        for (const std::string& line : header.schemaMissing) {
            out << lead << line << '\n';
            lead = "          ";
        }
        out << "          Run cannot list the pictures of this database: it is not the HR database, or its\n"
               "          tables have other names\n";
    }
    writeWriteTarget(out, header, a);
    writeRights(out, header, a);
    // The trigger, trial and trace sections appear only when Run's tables are present.
    if (header.schemaMissing.empty()) {
        writeTriggers(out, header, a);
        writeTrial(out, header);
        writeTraces(out, header);
    }
}

// "41 not over 50000, 9 not smaller, 4 oriented, 2 damaged", most first.
std::string reasons(const Assessment& s)
{
    std::vector<std::pair<KeepReason, int>> list(s.keeps.begin(), s.keeps.end());
    // The stable sort puts the largest count first and keeps the keeps' own order among equal
    // counts.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> parts;
    for (const auto& [reason, n] : list)
        parts.push_back(std::to_string(n) + " " + keepReasonName(reason));
    return joined(parts);
}

enum class Table { Stops, Damaged, Changed };

void writeTable(std::ostream& out, const std::vector<const PlannedRow*>& rows, Table table)
{
    const bool stops = table == Table::Stops;
    // The starting widths are those of the headings "imageid", "last name", "first name" and
    // "message". Each column grows to its longest value, plus two spaces.
    std::size_t id = 7, last = 9, firstName = 10, message = 7;
    for (const PlannedRow* r : rows) {
        id = std::max(id, textWidth(r->imageId.text()));
        last = std::max(last, textWidth(r->lastName));
        firstName = std::max(firstName, textWidth(r->firstName));
        message = std::max(message, textWidth(oneLine(r->message)));
    }
    out << "  " << padded("row", 6);
    if (stops)
        out << padded("window", 14);
    out << padded("imageid", id + 2) << padded("last name", last + 2) << padded("first name", firstName + 2);
    if (stops)
        out << padded("message", message + 2);
    // The Changed table ends with the written and held bytes; the other tables end with stored
    // bytes.
    out << (table == Table::Changed ? "written  held\n" : "bytes\n");
    for (const PlannedRow* r : rows) {
        out << "  " << padded(std::to_string(r->row), 6);
        if (stops)
            out << padded(std::to_string(r->windowPosition) + " of " + std::to_string(r->windowCount), 14);
        out << padded(r->imageId.text(), id + 2) << padded(r->lastName, last + 2)
            << padded(r->firstName, firstName + 2);
        // The not-read case is tested before the NULL case, which is tested before the bytes.
        if (stops && *r->bytesKind == '\0')
            out << padded(oneLine(r->message), message + 2) << "not read\n"; // its picture was not read
        else if (stops && r->pictureNull)
            out << padded(oneLine(r->message), message + 2) << "NULL\n";
        else if (stops)
            out << padded(oneLine(r->message), message + 2) << r->bytesKind << " (" << r->facts.storedBytes
                << " bytes)\n";
        else if (table == Table::Changed)
            out << padded(std::to_string(r->facts.shrunkBytes), 9) << *r->heldBytes << '\n';
        else
            out << r->facts.storedBytes << '\n';
    }
}

std::string windowAt(const PlannedRow& row)
{
    return "the window at " + std::to_string(row.windowPosition) + " of " + std::to_string(row.windowCount);
}

void writeRunNow(std::ostream& out, const ReportHeader& header, const Assessment& s)
{
    const PlannedRow* write = s.firstWrite;
    // With no stop there are three cases: nothing typed "JPG" handled, nothing written, or writes.
    if (!s.stop) {
        if (s.handled == 0)
            out << "run now   changes nothing: no row is typed exactly \"JPG\"\n";
        else if (s.write == 0)
            out << "run now   changes nothing: it keeps "
                << (s.handled == 1 ? std::string("the one picture")
                                   : "every one of the " + std::to_string(s.handled) + " pictures")
                << " it handles" << (s.pass ? ", and passes over " + std::to_string(s.pass) : "") << '\n';
        else
            out << "run now   passes every row" << (header.rehearsed ? "" : perRowProviso(s)) << ": writes " << s.write
                << ", keeps " << s.keep << ", passes over " << s.pass << '\n';
        // The --try-write hint is given only where Run writes, nothing was rehearsed or tried with
        // success, and some trigger uses are left untold.
        if (write && !header.rehearsed && !s.trialWentThrough && !s.untoldUses.empty())
            out << "          unless a trigger stops its first write (row " << write->row
                << "): dwindle-check --try-write tells\n";
        return;
    }
    const PlannedRow& stop = *s.stop;
    // The stop is compared by address with the first write to choose between "at its first write"
    // and "at its write".
    const char* at = stop.stage != StopStage::Write ? ": "
                     : &stop == write               ? ", at its first write: "
                                                    : ", at its write: ";
    out << "run now   stops at row " << stop.row << " of " << s.listed << " (" << name(stop) << "), " << windowAt(stop)
        << at << (stop.heldByAnother ? heldRowMeaning() : oneLine(stop.message)) << '\n';
    if (stop.heldByAnother)
        out << "          (the server: " << oneLine(stop.message) << ")\n          " << heldRowAdvice() << '\n';
    if (s.stopInferred)
        out << "          (as the server's records tell; dwindle-check --try-write shows the window's message)\n";
    // Position 4 in the window means three pictures came before the stop, giving "writes N of the
    // 3 pictures it handles".
    if (stop.windowPosition > 1)
        out << "          before it, writes " << s.writtenBeforeStop << " of the " << stop.windowPosition - 1
            << (stop.windowPosition == 2 ? " picture" : " pictures") << " it handles"
            << (s.writtenBeforeStop > 0 && !header.rehearsed ? perRowProviso(s) : "") << '\n';
    // Each kind of stop gets its own remedy: held rows, refused writes beyond the held ones, and
    // the rest, counted as stops minus refused writes. Three stops with two refused writes, one of
    // them held, name all three remedies, the last for one row.
    std::vector<std::string> fixes;
    if (s.heldStops > 0)
        fixes.push_back(s.heldStops == 1 ? "the held row is let go" : "the held rows are let go");
    if (s.writesRefused > s.heldStops)
        fixes.push_back("the server lets it write");
    const std::size_t pictures = s.stops.size() - static_cast<std::size_t>(s.writesRefused);
    if (pictures > 0)
        fixes.push_back(
            "the " +
            (pictures == 1 ? std::string("stopping row is") : std::to_string(pictures) + " stopping rows are") +
            " dealt with");
    // Refused writes are added to the writes, since once the fix is made they would go through.
    out << "fixed     once " << joined(fixes, " and ") << ": writes " << s.write + s.writesRefused << ", keeps "
        << s.keep << ", passes over " << s.pass << (pictures == 0 ? "" : " (besides the corrected rows)") << '\n';
}

} // namespace

void writeEstimate(std::ostream& out, const ReportHeader& header, const Assessment& s)
{
    const ExpectedTime& t = s.time;
    // The field order is fixed for the scripts that read it. "read" counts the handled rows that
    // are not written.
    char line[512];
    std::snprintf(line, sizeof line,
                  "expected %.6f round_trip %.6f work %.6f read %d written %d round_trips %.0f road %.6f processor "
                  "%.6f reads %.6f writes %.6f show %.6f cores %.3f slowdown %.3f wake %.6f timed_work %.6f\n",
                  t.seconds, header.roundTripSeconds, t.work, s.handled - s.write, s.write, t.roundTrips, t.road,
                  t.processor, t.reads, t.writes, t.show, t.cores, s.costs.desk.slowdown, s.costs.desk.wakeSeconds,
                  s.workSeconds);
    out << line;
}

void writeHeadOnly(std::ostream& out, const ReportHeader& header, const Assessment& a)
{
    writeHead(out, header, a);
    // For use without a plan: the head, then the listing's failure where there is one.
    if (header.listingFailure)
        out << "run now   stops at once, before its first row (the window shows no row): "
            << oneLine(*header.listingFailure) << '\n';
}

void writeReport(std::ostream& out, const ReportHeader& header, const Assessment& s)
{
    writeHead(out, header, s);

    out << "rows      " << s.listed << " listed";
    const char* separator = ": ";
    // The types are listed in the order the assessment holds them, and each nearly-JPG type then
    // gets its own line.
    for (const auto& [type, rows] : s.types) {
        out << separator << rows << ' ' << type;
        separator = ", ";
    }
    out << '\n';
    for (const auto& typeRows : s.types)
        if (std::find(s.nearlyJpg.begin(), s.nearlyJpg.end(), typeRows.first) != s.nearlyJpg.end())
            out << "          " << typeRows.first << " is not exactly \"JPG\": Run passes over "
                << (typeRows.second == 1 ? std::string("this row")
                                         : "these " + std::to_string(typeRows.second) + " rows")
                << '\n';
    if (!s.idType.empty())
        out << "ids       IMAGEID is " << s.idType << ": Run writes each picture back under its id as stored"
            << (s.textIds ? ", as text ('01' and '1' are two ids)" : "") << '\n';
    // The count statement and the listing can disagree, and the bar counts to the former.
    if (s.count != s.listed)
        out << "warning   the run's count says " << s.count << " rows, its listing has " << s.listed << '\n';

    for (const SharedPicture& shared : s.shared) {
        std::vector<std::string> rows;
        for (const PlannedRow* r : shared.rows)
            rows.push_back(name(*r) + " (row " + std::to_string(r->row) + ")");
        // The first entry carries the label; it is found by comparing addresses.
        out << (&shared == &s.shared.front() ? "shared    " : "          ") << "IMAGEID " << shared.imageId.quoted()
            << " shows for " << joined(rows, "; ");
        const auto written = std::find_if(shared.rows.begin(), shared.rows.end(),
                                          [](const PlannedRow* r) { return r->action == RowAction::Write; });
        // The first written row in the group is named; the later rows only keep the picture.
        if (written != shared.rows.end())
            out << ": Run writes it once, at row " << (*written)->row << ", and keeps it at the later rows";
        out << '\n';
    }
    for (const SharedPicture& several : s.severalPictures) {
        std::vector<std::string> rows;
        for (const PlannedRow* r : several.rows)
            rows.push_back(std::to_string(r->row) + " (" + name(*r) + ", " + displayType(*r) +
                           (r->read ? ", " + std::to_string(r->facts.storedBytes) + " bytes)" : ")"));
        out << (&several == &s.severalPictures.front() ? "several   " : "          ") << "IMAGEID "
            << several.imageId.quoted() << " holds different pictures in IMAGES, at rows " << joined(rows)
            << ": Run keeps them all, as its update by IMAGEID would write one re-encoding over each\n";
    }

    // A listing failure replaces the run-now line, since no row is reached.
    if (s.listingFailure)
        out << "run now   stops at once, before its first row (the window shows no row): " << oneLine(*s.listingFailure)
            << '\n';
    else
        writeRunNow(out, header, s);
    if (s.keep > 0)
        out << "keeps     " << s.keep << ": " << reasons(s) << '\n';
    if (s.profiles > 0)
        out << "profiles  " << count(static_cast<std::size_t>(s.profiles), "picture carries", "pictures carry")
            << " a colour profile; Run writes " << s.profilesWritten
            << " of them without it, and their colours may shift in colour-managed viewers\n";

    out << "bytes     " << megabytes(s.storedBytes) << " of pictures Run reads; after the run "
        << megabytes(s.afterRun);
    // The fixed figure is shown only when the run stops as things are.
    if (s.stop)
        out << " as things are, " << megabytes(s.afterFixed) << " once fixed";
    out << '\n';
    out << "time      about " << duration(s.seconds) << " for the whole run at this distance";
    if (s.stop)
        out << " (as things are it stops after about " << duration(s.secondsToStop) << ")";
    out << '\n';

    // Each table appears only when it has rows, with a blank line before its title.
    if (!s.stops.empty()) {
        out << "\nrows that stop the run\n";
        writeTable(out, s.stops, Table::Stops);
    }
    if (!s.damaged.empty()) {
        out << "\ndamaged pictures that Run keeps: their data ends early or is corrupt, and decodes only in part;\n"
               "store a good copy of each portrait (the site guide, \"Uploads cut short or corrupt\")\n";
        writeTable(out, s.damaged, Table::Damaged);
    }
    if (!s.changed.empty()) {
        out << "\nrows where the server kept other bytes than Run wrote (a trigger changed or kept them):\n";
        writeTable(out, s.changed, Table::Changed);
    }
}

} // namespace dwindle::check
