/*
 * Renders a RestorePlan twice over: as a report for a person and as tab-separated lines for a
 * script. writeReport walks the plan once to tally decisions and to sort pointers to its verdicts
 * into the written, left-alone, overwritten and refused groups. It then prints summary lines, the
 * overwrites and refusals, an optional note, and a table of the pictures left alone. The small
 * helpers format amounts, sizes and times; none of them changes the plan, whose verdicts the
 * collected pointers point into while the report is written.
 */
#include "Report.h"

#include "core/Text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace dwindle::restore {

namespace {

// "640 bytes", "58.9 kB", "28.9 MB".
std::string amount(std::int64_t bytes)
{
    // Decimal units with one decimal: 58,900 gives "58.9 kB" and 28,900,000 gives "28.9 MB".
    if (bytes < 1000)
        return std::to_string(bytes) + " bytes";
    char text[64];
    const auto value = static_cast<double>(bytes);
    if (bytes < 1000000)
        std::snprintf(text, sizeof text, "%.1f kB", value / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
    return text;
}

// "1 picture", "3 pictures".
std::string pictures(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " picture" : " pictures");
}

std::string person(const IdVerdict& v)
{
    // Only with both names empty is nothing shown; one empty name still leaves its place empty
    // beside the comma.
    if (v.lastName.empty() && v.firstName.empty())
        return "";
    return " (" + v.lastName + ", " + v.firstName + ")";
}

// A picture's size as the table gives it: its bytes, or what stands there.
std::string size(int rows, const std::optional<std::int64_t>& bytes)
{
    // Zero rows read "none", three rows "3 rows", one row with a NULL picture "NULL".
    if (rows == 0)
        return "none";
    if (rows > 1)
        return std::to_string(rows) + " rows";
    return bytes ? std::to_string(*bytes) : "NULL";
}

std::string decisionText(const IdVerdict& v)
{
    std::string text = decisionName(v.decision);
    if (v.why != Why::None)
        text += std::string(": ") + whyText(v.why);
    return text;
}

void writeLeftAlone(std::ostream& out, const std::vector<const IdVerdict*>& rows)
{
    // The starting widths are the lengths of the headings, so no column is narrower than its
    // heading; each column gets two spaces after its widest entry.
    std::size_t id = 7, last = 9, first = 10;
    for (const IdVerdict* v : rows) {
        id = std::max(id, textWidth(v->imageId.text()));
        last = std::max(last, textWidth(v->lastName));
        first = std::max(first, textWidth(v->firstName));
    }
    out << "  " << padded("imageid", id + 2) << padded("last name", last + 2) << padded("first name", first + 2)
        << padded("now", 9) << padded("copy", 9) << padded("run's", 9) << "decision\n";
    for (const IdVerdict* v : rows)
        out << "  " << padded(v->imageId.text(), id + 2) << padded(v->lastName, last + 2)
            << padded(v->firstName, first + 2) << padded(size(v->liveRows, v->liveBytes), 9)
            << padded(size(v->copyRows, v->copyBytes), 9)
            << padded(v->runBytes ? std::to_string(*v->runBytes) : std::string(), 9) << decisionText(*v) << '\n';
}

} // namespace

namespace {

std::string seconds(double s)
{
    char text[32];
    // Below ten seconds one decimal shows, 3.24 as "3.2 s"; from ten on whole seconds, 42.6 as "43
    // s".
    std::snprintf(text, sizeof text, s < 10 ? "%.1f s" : "%.0f s", s);
    return text;
}

} // namespace

void writeReport(std::ostream& out, const ReportHeader& header, const RestorePlan& plan)
{
    out << "database  " << header.database << '\n';
    out << "copy      " << header.copy << ", read only\n";

    std::map<Decision, std::size_t> decisions;
    std::vector<const IdVerdict*> written, leftAlone, overwritten, refused;
    std::int64_t bytesNow = 0, bytesAfter = 0;
    std::size_t notRuns = 0;     // ids where the run writes and IMAGES holds neither picture
    std::size_t runsOrCopys = 0; // ids where the run writes and IMAGES holds its picture or the copy's
    for (const IdVerdict& v : plan.ids) {
        ++decisions[v.decision];
        if (v.writes()) {
            written.push_back(&v);
            // A NULL picture counts as zero bytes on either side of the total.
            bytesNow += v.liveBytes.value_or(0);
            bytesAfter += v.copyBytes.value_or(0);
        }
        if (v.leftAlone())
            leftAlone.push_back(&v);
        if (v.overwrite)
            overwritten.push_back(&v);
        // An --overwrite on an id neither database has is refused too; its line then says so
        // instead of giving a reason.
        if (v.overwriteRefused != Why::None || (v.overwriteAsked && v.decision == Decision::NoSuchId))
            refused.push_back(&v);
        if (v.why == Why::NotRunsBytes)
            ++notRuns;
        // Counts the ids the run writes whose IMAGES holds the run's bytes or the copy's; any such
        // id keeps the note below from printing.
        if (v.runBytes && (v.decision == Decision::Restorable || v.decision == Decision::Unchanged))
            ++runsOrCopys;
    }

    out << "ids       " << plan.ids.size() << " looked at";
    const char* separator = ": ";
    // Decisions print in this fixed order and only those that occur, e.g. "5 looked at: 3
    // restorable, 2 unchanged".
    for (const Decision d :
         {Decision::Restorable, Decision::Unchanged, Decision::ChangedSince, Decision::NotById, Decision::NoSuchId}) {
        if (const auto it = decisions.find(d); it != decisions.end()) {
            out << separator << it->second << ' ' << decisionName(d);
            separator = ", ";
        }
    }
    out << '\n';
    // A no-such-id entry is shown in its plain text rather than quoted.
    if (header.named)
        for (const IdVerdict& v : plan.ids)
            out << (&v == &plan.ids.front() ? "named     " : "          ") << "IMAGEID "
                << (v.decision == Decision::NoSuchId ? v.imageId.text() : v.imageId.quoted()) << person(v) << ": "
                << decisionText(v) << '\n';

    // "every picture is as in the copy" needs both nothing to write and nothing left alone.
    if (written.empty()) {
        out << "restores  nothing";
        if (leftAlone.empty())
            out << ": every picture is as in the copy";
        out << '\n';
    } else {
        out << "bytes     " << amount(bytesNow) << " in the " << pictures(written.size()) << " to restore now, "
            << amount(bytesAfter) << " once restored\n";
        // With --apply, an empty applied means the restore failed.
        if (header.applied)
            out << "restored  " << pictures(static_cast<std::size_t>(header.applied->pictures))
                << ", each read back in the transaction that wrote it, committed\n";
        else if (header.apply)
            out << "restores  " << pictures(written.size()) << ": failed, nothing was restored (below)\n";
        else
            out << "restores  " << pictures(written.size()) << " with --apply; nothing is written without it\n";
        // The estimate scales the plan's time by kApplyOverPlan: a 12.0 s plan gives 19.2, printed
        // "about 19 s".
        if (header.applied)
            out << "time      " << seconds(header.seconds) << " for the plan and the restore\n";
        else if (!header.apply)
            out << "time      " << seconds(header.planSeconds) << " for this plan; with --apply about "
                << seconds(header.planSeconds * kApplyOverPlan) << " in all at this distance\n";
    }
    for (const IdVerdict* v : overwritten)
        out << (v == overwritten.front() ? "overwrite " : "          ") << "IMAGEID " << v->imageId.quoted()
            << person(*v) << ": the copy's picture (" << v->copyBytes.value_or(0)
            << " bytes) over one that is not the run's ("
            << (v->liveBytes ? std::to_string(*v->liveBytes) + " bytes" : std::string("no picture")) << " now)\n";
    for (const IdVerdict* v : refused)
        out << "          --overwrite " << v->imageId.text() << ": not done, "
            << (v->decision == Decision::NoSuchId ? "neither database has a picture under this id"
                                                  : whyText(v->overwriteRefused))
            << '\n';
    // Where no picture that the run writes holds the run's bytes or the
    // copy's, the run's re-encoding was not this program's.
    if (notRuns > 0 && runsOrCopys == 0)
        out << "note      "
            << (notRuns == 1 ? std::string("the one picture that the run writes holds neither what it writes nor")
                             : "none of the " + std::to_string(notRuns) +
                                   " pictures that the run writes holds what it writes or")
            << " the copy's picture:\n"
               "          if nobody changed them since the run, it re-encoded with another libjpeg-turbo than this\n"
               "          program's\n";
    // The table lists only the left-alone ids, in the plan's order.
    if (!leftAlone.empty()) {
        out << "leaves    " << pictures(leftAlone.size()) << " alone\n";
        out << "\npictures left alone (--overwrite ID restores a changed one all the same)\n";
        writeLeftAlone(out, leftAlone);
    }
}

void writeTsv(std::ostream& out, const RestorePlan& plan)
{
    out << kTsvHeader << '\n';
    // A size is written only for exactly one row with a picture; none, NULL or several rows leave
    // the field empty.
    auto bytes = [](int rows, const std::optional<std::int64_t>& size) {
        return rows == 1 && size ? std::to_string(*size) : std::string();
    };
    for (const IdVerdict& v : plan.ids) {
        // An overwritten id shows "overwrite" in place of its decision; why goes through whyText
        // for every id, whatever its decision.
        out << tsvEscape(v.imageId.text()) << '\t' << tsvEscape(v.lastName) << '\t' << tsvEscape(v.firstName) << '\t'
            << (v.overwrite ? "overwrite" : decisionName(v.decision)) << '\t' << bytes(v.liveRows, v.liveBytes) << '\t'
            << bytes(v.copyRows, v.copyBytes) << '\t' << (v.runBytes ? std::to_string(*v.runBytes) : "") << '\t'
            << whyText(v.why) << '\n';
    }
}

} // namespace dwindle::restore
