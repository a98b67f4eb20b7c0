#include "Report.h"

#include "core/FailureText.h"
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
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string megabytes(std::int64_t bytes)
{
    return format("%.1f MB", static_cast<double>(bytes) / 1e6);
}

std::string duration(double seconds)
{
    if (seconds < 60)
        return format("%.0f s", std::max(seconds, 1.0));
    const long whole = static_cast<long>(seconds + 0.5);
    char text[64];
    if (whole < 3600)
        std::snprintf(text, sizeof text, "%ld min %ld s", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld h %ld min", whole / 3600, (whole % 3600) / 60);
    return text;
}

// A type that looks like "JPG" to a person but is not exactly it: "jpg",
// "JPG ", "JPEG", " jpeg".
bool nearlyJpg(const RowOutcome& row)
{
    if (row.typeNull || isShrunkType(row.type))
        return false;
    std::string trimmed;
    for (const char c : row.type)
        if (c != ' ')
            trimmed += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return trimmed == kShrunkType || trimmed == "JPEG";
}

// The number of characters of a UTF-8 text, for lining up the tables.
std::size_t width(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t columns)
{
    const std::size_t w = width(text);
    return w >= columns ? text : text + std::string(columns - w, ' ');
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
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

// The first row that Run would write, or null.
const PlannedRow* firstWrite(const ListingPlan& plan)
{
    for (const PlannedRow& row : plan.rows)
        if (row.action == RowAction::Write || (row.action == RowAction::Stop && row.stage == StopStage::Write))
            return &row;
    return nullptr;
}

bool trialWentThrough(const ReportHeader& header)
{
    return header.trial && header.trial->row && header.trial->row->action == RowAction::Write;
}

// A use's verdict as the report weighs it. Where the records find no right
// that the trigger runs with, yet the server, asked, let Run's update through
// (the update for no row, or --try-write's write), the records do not tell
// all (a view's trigger on the view's own tables; rights the records do not
// show): the server's answer decides, and the use is one the check cannot
// tell.
TriggerUse::Verdict verdictOf(const ReportHeader& header, const TriggerUse& use)
{
    const TriggerUse::Verdict verdict = use.verdict();
    const bool serverLetItThrough = (header.updateProbed && !header.updateRefusal) || trialWentThrough(header);
    return verdict == TriggerUse::Verdict::Missing && serverLetItThrough ? TriggerUse::Verdict::CannotTell : verdict;
}

// The trigger uses that nobody holds a right on, and those where the check
// cannot tell.
std::vector<std::pair<const ImagesTrigger*, const TriggerUse*>> usesOf(const ReportHeader& header,
                                                                       TriggerUse::Verdict verdict)
{
    std::vector<std::pair<const ImagesTrigger*, const TriggerUse*>> found;
    for (const ImagesTrigger& t : header.triggers)
        for (const TriggerUse& use : t.uses)
            if (verdictOf(header, use) == verdict)
                found.emplace_back(&t, &use);
    return found;
}

// The triggers that decide row by row, by name.
std::vector<std::string> perRowTriggers(const ReportHeader& header)
{
    std::vector<std::string> names;
    for (const ImagesTrigger& t : header.triggers)
        if (t.decidesPerRow())
            names.push_back(t.name);
    return names;
}

// What a run that writes is subject to when a trigger decides row by row:
// ", unless the trigger T refuses or changes a row (dwindle-check --rehearse
// tells)"; empty when no trigger does.
std::string perRowProviso(const ReportHeader& header)
{
    const std::vector<std::string> names = perRowTriggers(header);
    if (names.empty())
        return {};
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return ", unless the trigger" + std::string(names.size() == 1 ? " " : "s ") + list +
           (names.size() == 1 ? " refuses or changes a row" : " refuse or change a row") +
           " (dwindle-check --rehearse tells)";
}

// The pictures after the run: a written row holds its re-encoding (or what
// the server kept of it, where a rehearsal read other bytes back), a later
// row of a written id that re-encoding too, every other row its stored
// picture. limitRow: the run stops at that row, which it does not write (0:
// it goes to the end, a refused write going through once fixed).
std::int64_t bytesAfterRun(const ListingPlan& plan, int limitRow)
{
    std::unordered_map<PictureId, std::int64_t, ExactValueHash> written;
    std::int64_t bytes = 0;
    for (const PlannedRow& row : plan.rows) {
        if (!row.read)
            continue;
        if (limitRow > 0 && row.row >= limitRow) {
            bytes += row.facts.storedBytes;
            continue;
        }
        const bool writes = row.action == RowAction::Write ||
                            (limitRow == 0 && row.action == RowAction::Stop && row.stage == StopStage::Write);
        if (writes) {
            const std::int64_t held = row.heldBytes.value_or(row.facts.shrunkBytes);
            written[row.imageId] = held;
            bytes += held;
        } else if (const auto it = written.find(row.imageId);
                   it != written.end() && row.action == RowAction::Keep && row.reason == KeepReason::Shared) {
            bytes += it->second;
        } else {
            bytes += row.facts.storedBytes;
        }
    }
    return bytes;
}

} // namespace

std::string displayType(const RowOutcome& row)
{
    if (row.typeNull)
        return "NULL";
    return "\"" + row.type + "\"";
}

std::string oneLine(const std::string& message)
{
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

std::optional<WriteRefusal> expectedRefusal(const ReportHeader& header)
{
    if (header.trial && header.trial->row)
        return header.trial->row->action == RowAction::Stop
                   ? std::optional<WriteRefusal>(WriteRefusal{header.trial->row->message, true})
                   : std::nullopt;
    if (header.updateRefusal)
        return WriteRefusal{*header.updateRefusal, true};
    // The server refuses a read-only database's first write of a row, not
    // the update's start: the check's probe never meets it.
    if (header.mode.readOnly)
        return WriteRefusal{failureText("attempted update on read-only database"), true};
    const auto missing = usesOf(header, TriggerUse::Verdict::Missing);
    if (!missing.empty()) {
        const ImagesTrigger& trigger = *missing.front().first;
        const std::string runsAs = trigger.definer ? trigger.owner : header.user;
        return WriteRefusal{"the trigger " + trigger.name + " uses " + missing.front().second->described() +
                                ", on which neither " + runsAs + " nor the trigger holds a right",
                            false};
    }
    return std::nullopt;
}

PlanSummary summarize(const ReportHeader& header, const ListingPlan& plan)
{
    PlanSummary s;
    s.listed = static_cast<int>(plan.rows.size());
    s.count = plan.count;
    if (plan.listingFailure)
        s.listingFailure = plan.listingFailure->message;
    else if (header.listingFailure)
        s.listingFailure = header.listingFailure;
    std::map<std::string, int> types;
    std::unordered_map<PictureId, std::vector<const PlannedRow*>, ExactValueHash> byId;
    std::unordered_map<PictureId, std::vector<const PlannedRow*>, ExactValueHash> several;
    for (const PlannedRow& row : plan.rows) {
        ++types[displayType(row)];
        switch (row.action) {
        case RowAction::Pass:
            ++s.pass;
            break;
        case RowAction::Stop:
            s.stops.push_back(&row);
            if (!s.stop) {
                s.stop = &row;
                // The plan's first write met the refusal it assumed: one
                // inferred from the records reads as they tell it.
                s.stopInferred = row.stage == StopStage::Write && !row.failure && plan.assumedRefusal &&
                                 !plan.assumedRefusal->boxText;
            }
            if (row.stage == StopStage::Write)
                ++s.writesRefused;
            break;
        case RowAction::Write:
            ++s.write;
            if (!s.stop)
                ++s.writtenBeforeStop;
            if (row.heldBytes)
                s.changed.push_back(&row);
            break;
        case RowAction::Keep:
            ++s.keep;
            ++s.keeps[row.reason];
            if (row.reason == KeepReason::Damaged)
                s.damaged.push_back(&row);
            if (row.reason == KeepReason::SeveralPictures)
                several[row.imageId];
            break;
        }
        if (!row.read)
            continue;
        ++s.handled;
        byId[row.imageId].push_back(&row);
        s.storedBytes += row.facts.storedBytes;
        s.workSeconds += row.workSeconds;
        if (row.facts.colourProfile && row.reencoded) {
            ++s.profiles;
            s.profilesWritten += row.action == RowAction::Write ? 1 : 0;
        }
    }
    for (const PlannedRow& row : plan.rows) {
        if (row.imageId.isNull())
            continue;
        if (row.imageId.typeName() != "INTEGER")
            s.idType = row.imageId.typeName();
        s.textIds = row.imageId.isText();
        break;
    }
    s.types.assign(types.begin(), types.end());
    std::stable_sort(s.types.begin(), s.types.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& typeRows : s.types) {
        const std::string& type = typeRows.first;
        const auto it = std::find_if(plan.rows.begin(), plan.rows.end(),
                                     [&](const PlannedRow& r) { return displayType(r) == type; });
        if (it != plan.rows.end() && nearlyJpg(*it))
            s.nearlyJpg.push_back(type);
    }

    // Ids whose IMAGES rows differ, with every listing row of each; the
    // other ids that more than one handled row shows.
    for (const PlannedRow& row : plan.rows)
        if (const auto it = several.find(row.imageId); it != several.end())
            it->second.push_back(&row);
    for (const PlannedRow& row : plan.rows) {
        if (const auto it = several.find(row.imageId); it != several.end()) {
            if (it->second.front() == &row)
                s.severalPictures.push_back({row.imageId, it->second});
            continue;
        }
        const auto it = byId.find(row.imageId);
        if (row.read && it != byId.end() && it->second.size() > 1 && it->second.front() == &row)
            s.shared.push_back({row.imageId, it->second});
    }

    const int stopRow = s.stop ? s.stop->row : 0;
    s.afterFixed = bytesAfterRun(plan, 0);
    s.afterRun = stopRow ? bytesAfterRun(plan, stopRow) : s.afterFixed;
    s.seconds = expectedSeconds(plan, runCosts(header));
    s.secondsToStop = stopRow ? expectedSeconds(plan, runCosts(header), stopRow) : s.seconds;
    return s;
}

int exitStatus(const ReportHeader& header, const ListingPlan& plan)
{
    const PlanSummary s = summarize(header, plan);
    return s.stop || s.listingFailure || !header.rights.missing.empty() ? 1 : 0;
}

RunCosts runCosts(const ReportHeader& header)
{
    RunCosts costs;
    costs.roundTripSeconds = header.roundTripSeconds;
    costs.workers = windowWorkers();
    costs.desk = header.desk;
    return costs;
}

namespace {

// What makes rights held through a role that is not in use count for Run.
void writeIdleRoles(std::ostream& out, const ReportHeader& header)
{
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
        if (r.defaultRolesExist)
            out << ", but it is not a default role of " << header.user
                << " and Run names no role,\n          so they do not count; instead of the GRANTs above:\n"
                << "            GRANT DEFAULT " << role << " TO USER " << header.user << ";\n";
        else
            out << ", but Run names no role and Firebird 3 has no default roles,\n          so only rights of "
                << header.user << " itself or PUBLIC count: the GRANTs above\n";
    }
}

void writeRights(std::ostream& out, const ReportHeader& header, const ListingPlan* plan)
{
    const RightsCheck& r = header.rights;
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
        if (select)
            out << "without which Run stops at once, before its first row:\n";
        else if (plan && !firstWrite(*plan))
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

const char* rightNeeded(const TriggerUse& use)
{
    switch (use.kind) {
    case TriggerUse::Kind::Sequence:
    case TriggerUse::Kind::Exception:
        return "USAGE on it";
    case TriggerUse::Kind::Procedure:
        return "EXECUTE on it";
    case TriggerUse::Kind::Table:
    case TriggerUse::Kind::Other:
        break;
    }
    return "a right on it";
}

void writeUse(std::ostream& out, const ReportHeader& header, const ImagesTrigger& t, const TriggerUse& use)
{
    const std::string runsAs = use.definer ? t.owner : header.user;
    out << "            " << use.described() << ": ";
    const TriggerUse::Verdict recorded = use.verdict();
    switch (verdictOf(header, use)) {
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
    if (!t.decidesPerRow())
        return;
    if (!t.sourceKnown) {
        out << "            its source is not in the records (stripped): whether it "
            << (t.readsImage && t.dependsOnException ? "sets the new picture or refuses a row"
                : t.readsImage                       ? "sets the new picture"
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

// Whether the records explain the server's refusal of Run's update: a right
// missing, a trigger's use that nobody holds, IMAGES a view it cannot update.
bool refusalExplained(const ReportHeader& header)
{
    if (!header.rights.missing.empty() || !usesOf(header, TriggerUse::Verdict::Missing).empty())
        return true;
    const auto& view = header.mode.imagesView;
    return view && view->updatable(!header.triggers.empty()) == ImagesView::Updatable::No;
}

void writeTriggers(std::ostream& out, const ReportHeader& header, const ListingPlan* plan)
{
    if (header.triggers.empty()) {
        out << "triggers  none on IMAGES that an update fires\n";
    } else {
        const char* lead = "triggers  ";
        for (const ImagesTrigger& t : header.triggers) {
            out << lead << t.name << " (" << t.firesOn << ")";
            if (t.definer)
                out << " runs with the rights of " << t.owner << ", the owner of IMAGES, not " << header.user << "'s ("
                    << t.securityFrom << " SQL SECURITY DEFINER), and";
            out << (t.uses.empty() ? " uses nothing that needs a right of its own" : " uses:") << '\n';
            lead = "          ";
            for (const TriggerUse& use : t.uses)
                writeUse(out, header, t, use);
            writeRowDecision(out, t);
        }
    }
    if (header.updateRefusal && !refusalExplained(header))
        out << "          the server refuses Run's update all the same: " << *header.updateRefusal
            << " (the records above do not show why)\n";
    if (!header.triggers.empty() && !header.trial && !header.rehearsed)
        out << "          dwindle-check --try-write proves Run's first write, triggers and all\n";
    (void)plan;
}

// The database's mode and IMAGES as a view, where they bear on Run's writes.
void writeWriteTarget(std::ostream& out, const ReportHeader& header, const ListingPlan* plan)
{
    const bool writes = !plan || firstWrite(*plan);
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
    const ImagesView::Updatable updatable = view->updatable(!header.triggers.empty());
    out << "view      IMAGES is a view";
    if (!view->reads.empty())
        out << " of " << joined(view->reads, " and ");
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
    if (!row)
        out << "          --try-write: Run writes no picture here as things are; nothing was tried\n";
    else if (row->action == RowAction::Stop)
        out << "          --try-write: the first write (row " << row->row << ") fails: " << oneLine(row->message)
            << '\n';
    else
        out << "          --try-write: the first write goes through (row " << row->row << ", rolled back)\n";
}

void writeHead(std::ostream& out, const ReportHeader& header, const ListingPlan* plan)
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
    writeWriteTarget(out, header, plan);
    writeRights(out, header, plan);
    if (header.schemaMissing.empty()) {
        writeTriggers(out, header, plan);
        writeTrial(out, header);
    }
}

// "41 not over 50000, 9 not smaller, 4 oriented, 2 damaged", most first.
std::string reasons(const PlanSummary& s)
{
    std::vector<std::pair<KeepReason, int>> list(s.keeps.begin(), s.keeps.end());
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
    std::size_t id = 7, last = 9, firstName = 10, message = 7;
    for (const PlannedRow* r : rows) {
        id = std::max(id, width(r->imageId.text()));
        last = std::max(last, width(r->lastName));
        firstName = std::max(firstName, width(r->firstName));
        message = std::max(message, width(oneLine(r->message)));
    }
    out << "  " << padded("row", 6);
    if (stops)
        out << padded("window", 14);
    out << padded("imageid", id + 2) << padded("last name", last + 2) << padded("first name", firstName + 2);
    if (stops)
        out << padded("message", message + 2);
    out << (table == Table::Changed ? "written  held\n" : "bytes\n");
    for (const PlannedRow* r : rows) {
        out << "  " << padded(std::to_string(r->row), 6);
        if (stops)
            out << padded(std::to_string(r->windowPosition) + " of " + std::to_string(r->windowCount), 14);
        out << padded(r->imageId.text(), id + 2) << padded(r->lastName, last + 2)
            << padded(r->firstName, firstName + 2);
        if (stops && *r->bytesKind == '\0')
            out << padded(oneLine(r->message), message + 2) << "not read\n"; // its picture was not read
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

void writeRunNow(std::ostream& out, const ReportHeader& header, const ListingPlan& plan, const PlanSummary& s)
{
    const PlannedRow* write = firstWrite(plan);
    if (!s.stop) {
        if (s.handled == 0)
            out << "run now   changes nothing: no row is typed exactly \"JPG\"\n";
        else if (s.write == 0)
            out << "run now   changes nothing: it keeps "
                << (s.handled == 1 ? std::string("the one picture")
                                   : "every one of the " + std::to_string(s.handled) + " pictures")
                << " it handles" << (s.pass ? ", and passes over " + std::to_string(s.pass) : "") << '\n';
        else
            out << "run now   passes every row" << (header.rehearsed ? "" : perRowProviso(header)) << ": writes "
                << s.write << ", keeps " << s.keep << ", passes over " << s.pass << '\n';
        if (write && !header.rehearsed && !trialWentThrough(header) &&
            !usesOf(header, TriggerUse::Verdict::CannotTell).empty())
            out << "          unless a trigger stops its first write (row " << write->row
                << "): dwindle-check --try-write tells\n";
        return;
    }
    const PlannedRow& stop = *s.stop;
    const char* at = stop.stage != StopStage::Write ? ": "
                     : &stop == write               ? ", at its first write: "
                                                    : ", at its write: ";
    out << "run now   stops at row " << stop.row << " of " << s.listed << " (" << name(stop) << "), " << windowAt(stop)
        << at << oneLine(stop.message) << '\n';
    if (s.stopInferred)
        out << "          (as the server's records tell; dwindle-check --try-write shows the window's message)\n";
    if (stop.windowPosition > 1)
        out << "          before it, writes " << s.writtenBeforeStop << " of the " << stop.windowPosition - 1
            << (stop.windowPosition == 2 ? " picture" : " pictures") << " it handles"
            << (s.writtenBeforeStop > 0 && !header.rehearsed ? perRowProviso(header) : "") << '\n';
    std::vector<std::string> fixes;
    if (s.writesRefused > 0)
        fixes.push_back("the server lets it write");
    const std::size_t pictures = s.stops.size() - static_cast<std::size_t>(s.writesRefused);
    if (pictures > 0)
        fixes.push_back(
            "the " +
            (pictures == 1 ? std::string("stopping row is") : std::to_string(pictures) + " stopping rows are") +
            " dealt with");
    out << "fixed     once " << joined(fixes, " and ") << ": writes " << s.write + s.writesRefused << ", keeps "
        << s.keep << ", passes over " << s.pass << (pictures == 0 ? "" : " (besides the corrected rows)") << '\n';
}

} // namespace

void writeEstimate(std::ostream& out, const ReportHeader& header, const ListingPlan& plan)
{
    const PlanSummary s = summarize(header, plan);
    const RunCosts costs = runCosts(header);
    const ExpectedTime t = expectedTime(plan, costs);
    int read = 0;
    for (const PlannedRow& row : plan.rows)
        read += row.read && row.action != RowAction::Write ? 1 : 0;
    char line[512];
    std::snprintf(line, sizeof line,
                  "expected %.6f round_trip %.6f work %.6f read %d written %d round_trips %.0f road %.6f processor "
                  "%.6f reads %.6f writes %.6f show %.6f cores %.3f slowdown %.3f wake %.6f timed_work %.6f\n",
                  t.seconds, header.roundTripSeconds, t.work, read, s.write, t.roundTrips, t.road, t.processor, t.reads,
                  t.writes, t.show, t.cores, costs.desk.slowdown, costs.desk.wakeSeconds, s.workSeconds);
    out << line;
}

void writeHeadOnly(std::ostream& out, const ReportHeader& header)
{
    writeHead(out, header, nullptr);
    if (header.listingFailure)
        out << "run now   stops at once, before its first row (the window shows no row): "
            << oneLine(*header.listingFailure) << '\n';
}

void writeReport(std::ostream& out, const ReportHeader& header, const ListingPlan& plan)
{
    writeHead(out, header, &plan);
    const PlanSummary s = summarize(header, plan);

    out << "rows      " << s.listed << " listed";
    const char* separator = ": ";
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
    if (s.count != s.listed)
        out << "warning   the run's count says " << s.count << " rows, its listing has " << s.listed << '\n';

    for (const SharedPicture& shared : s.shared) {
        std::vector<std::string> rows;
        for (const PlannedRow* r : shared.rows)
            rows.push_back(name(*r) + " (row " + std::to_string(r->row) + ")");
        out << (&shared == &s.shared.front() ? "shared    " : "          ") << "IMAGEID " << shared.imageId.quoted()
            << " shows for " << joined(rows, "; ");
        const auto written = std::find_if(shared.rows.begin(), shared.rows.end(),
                                          [](const PlannedRow* r) { return r->action == RowAction::Write; });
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

    if (s.listingFailure)
        out << "run now   stops at once, before its first row (the window shows no row): " << oneLine(*s.listingFailure)
            << '\n';
    else
        writeRunNow(out, header, plan, s);
    if (s.keep > 0)
        out << "keeps     " << s.keep << ": " << reasons(s) << '\n';
    if (s.profiles > 0)
        out << "profiles  " << count(static_cast<std::size_t>(s.profiles), "picture carries", "pictures carry")
            << " a colour profile; Run writes " << s.profilesWritten
            << " of them without it, and their colours may shift in colour-managed viewers\n";

    out << "bytes     " << megabytes(s.storedBytes) << " of pictures Run reads; after the run "
        << megabytes(s.afterRun);
    if (s.stop)
        out << " as things are, " << megabytes(s.afterFixed) << " once fixed";
    out << '\n';
    out << "time      about " << duration(s.seconds) << " for the whole run at this distance";
    if (s.stop)
        out << " (as things are it stops after about " << duration(s.secondsToStop) << ")";
    out << '\n';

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
