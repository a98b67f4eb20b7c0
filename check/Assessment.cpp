#include "Assessment.h"

#include "core/FailureText.h"
#include "run/RowRules.h"
#include "run/Runner.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace dwindle::check {

namespace {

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

// The first row that Run would write, or null.
const PlannedRow* firstWrite(const ListingPlan& plan)
{
    for (const PlannedRow& row : plan.rows)
        if (row.attemptsWrite())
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

// The pictures after the run: a written row holds its re-encoding (or what
// the server kept of it, where a rehearsal read other bytes back), a later
// row of a written id what the row that wrote it holds, every other row its
// stored picture. limitRow: the run stops at that row, which it does not write (0:
// it goes to the end, a refused write going through once fixed).
std::int64_t bytesAfterRun(const ListingPlan& plan, int limitRow)
{
    auto writes = [&](const PlannedRow& row) {
        return row.action == RowAction::Write || (limitRow == 0 && row.refusedWrite());
    };
    auto held = [](const PlannedRow& row) { return row.heldBytes.value_or(row.facts.shrunkBytes); };
    std::int64_t bytes = 0;
    for (const PlannedRow& row : plan.rows) {
        if (!row.read)
            continue;
        if (limitRow > 0 && row.row >= limitRow)
            bytes += row.facts.storedBytes;
        else if (writes(row))
            bytes += held(row);
        else if (row.sharesRow > 0 && writes(plan.rows.at(static_cast<std::size_t>(row.sharesRow - 1))))
            bytes += held(plan.rows.at(static_cast<std::size_t>(row.sharesRow - 1)));
        else
            bytes += row.facts.storedBytes;
    }
    return bytes;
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

// The verdicts that do not need the plan: the triggers' uses, the triggers
// that decide row by row, a refusal the records explain, a write withheld.
void judgeHead(Assessment& s, const ReportHeader& header)
{
    s.trialWentThrough = trialWentThrough(header);
    for (const ImagesTrigger& t : header.triggers) {
        if (t.decidesPerRow())
            s.perRowTriggers.push_back(t.name);
        for (const TriggerUse& use : t.uses) {
            const TriggerUse::Verdict verdict = verdictOf(header, use);
            s.useVerdicts[&use] = verdict;
            if (verdict == TriggerUse::Verdict::Missing)
                s.missingUses.emplace_back(&t, &use);
            else if (verdict == TriggerUse::Verdict::CannotTell)
                s.untoldUses.emplace_back(&t, &use);
        }
    }
    s.refusalExplained = refusalExplained(header);
    s.withheld = header.traces && header.traces->withheld;
}

// The costs of the run on this desk as the check measured them.
RunCosts runCosts(const ReportHeader& header)
{
    RunCosts costs;
    costs.roundTripSeconds = header.roundTripSeconds;
    costs.workers = windowWorkers();
    costs.desk = header.desk;
    return costs;
}

int exitStatusOf(const Assessment& s, const ReportHeader& header)
{
    return s.stop || s.listingFailure || !header.rights.missing.empty() || s.withheld ? 1 : 0;
}

} // namespace

std::string displayType(const RowOutcome& row)
{
    if (row.typeNull)
        return "NULL";
    return "\"" + row.type + "\"";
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

Assessment assess(const ReportHeader& header, const ListingPlan* planned)
{
    Assessment s;
    judgeHead(s, header);
    if (!planned) {
        s.listingFailure = header.listingFailure;
        s.exitStatus = exitStatusOf(s, header);
        return s;
    }
    const ListingPlan& plan = *planned;
    s.planned = true;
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
    s.costs = runCosts(header);
    s.time = expectedTime(plan, s.costs);
    s.seconds = s.time.seconds;
    s.secondsToStop = stopRow ? expectedSeconds(plan, s.costs, stopRow) : s.seconds;

    s.firstWrite = firstWrite(plan);
    s.heldStops = static_cast<int>(
        std::count_if(s.stops.begin(), s.stops.end(), [](const PlannedRow* r) { return r->heldByAnother; }));
    s.exitStatus = exitStatusOf(s, header);
    return s;
}

} // namespace dwindle::check
