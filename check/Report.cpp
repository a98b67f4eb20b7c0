#include "Report.h"

#include "picture/Shrink.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace dwindle::check {

namespace {

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string megabytes(std::int64_t bytes) { return format("%.1f MB", static_cast<double>(bytes) / 1e6); }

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

// A type that looks like "JPG" to a person but is not exactly it.
bool nearlyJpg(const PlannedRow& row)
{
    if (row.typeNull || isShrunkType(row.type))
        return false;
    std::string trimmed;
    for (const char c : row.type)
        if (c != ' ')
            trimmed += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return trimmed == kShrunkType;
}

// The number of characters of a UTF-8 text, for lining up the table.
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

// "1 stopping row is", "3 stopping rows are", or "this row"/"these 3 rows".
std::string plural(std::size_t n, const char* one, const char* many)
{
    if (n == 1)
        return std::string(std::strncmp(one, "this", 4) == 0 ? "" : "1 ") + one;
    const std::string text = many;
    if (text.rfind("these ", 0) == 0)
        return "these " + std::to_string(n) + text.substr(5);
    return std::to_string(n) + " " + text;
}

std::string name(const PlannedRow& row) { return row.lastName + ", " + row.firstName; }

} // namespace

std::string displayType(const PlannedRow& row)
{
    if (row.typeNull)
        return "NULL";
    return "\"" + row.type + "\"";
}

PlanSummary summarize(const ListingPlan& plan)
{
    PlanSummary s;
    s.listed = static_cast<int>(plan.rows.size());
    std::map<std::string, int> types;
    for (const PlannedRow& row : plan.rows) {
        ++types[displayType(row)];
        const bool beforeStop = s.stops.empty();
        switch (row.plan.action) {
        case RowAction::Pass: ++s.pass; break;
        case RowAction::Stop: s.stops.push_back(&row); break;
        case RowAction::Write: ++s.write; break;
        case RowAction::Keep: ++s.keep; break;
        }
        if (!row.bytesRead)
            continue;
        s.storedBytes += row.plan.storedBytes;
        s.workSeconds += row.workSeconds;
        const bool written = row.plan.action == RowAction::Write;
        const std::int64_t after = written ? *row.plan.shrunkBytes : row.plan.storedBytes;
        s.afterDealtWith += after;
        s.afterNow += beforeStop && row.plan.action != RowAction::Stop ? after : row.plan.storedBytes;
        if (beforeStop && row.plan.action != RowAction::Stop) {
            ++s.handledBeforeStop;
            if (written)
                ++s.writtenBeforeStop;
        }
    }
    s.types.assign(types.begin(), types.end());
    std::stable_sort(s.types.begin(), s.types.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return s;
}

namespace {

// Pieces of kBytesPerRoundTrip for a picture of bytes.
double pieces(std::int64_t bytes)
{
    return static_cast<double>((bytes + kBytesPerRoundTrip - 1) / kBytesPerRoundTrip);
}

} // namespace

double expectedRoundTrips(const ListingPlan& plan, int limitRow)
{
    double roundTrips = kRoundTripsPerRun;
    for (const PlannedRow& row : plan.rows) {
        if (limitRow > 0 && row.row > limitRow)
            break;
        if (!row.bytesRead)
            continue;
        roundTrips += kRoundTripsPerReadRow + pieces(row.plan.storedBytes);
        if (row.plan.action == RowAction::Write)
            roundTrips += kRoundTripsPerWrittenRow + pieces(*row.plan.shrunkBytes);
    }
    return roundTrips;
}

double expectedSeconds(const ListingPlan& plan, double roundTripSeconds, int limitRow)
{
    double work = 0;
    for (const PlannedRow& row : plan.rows) {
        if (limitRow > 0 && row.row > limitRow)
            break;
        if (row.bytesRead)
            work += row.workSeconds;
    }
    return work * kWindowWorkFactor + expectedRoundTrips(plan, limitRow) * roundTripSeconds;
}

namespace {

void writeHead(std::ostream& out, const ReportHeader& header)
{
    out << "database  " << header.database << '\n';
    out << "server    " << header.serverVersion << ", round trip "
        << format("%.2f ms", header.roundTripSeconds * 1e3) << '\n';

    if (header.rights.missingGrants.empty())
        out << "rights    enough for Run\n";
    else
        out << "rights    missing " << header.rights.missingGrants.size() << ", Run stops at its first write without "
            << (header.rights.missingGrants.size() == 1 ? "it" : "them") << ":\n";
    for (const std::string& grant : header.rights.missingGrants)
        out << "            " << grant << '\n';
    for (const TableRight& extra : header.rights.beyondNeed)
        out << "warning   more than Run needs: " << describeRight(extra)
            << (extra.grantee == "PUBLIC" ? " (granted to PUBLIC)" : "") << '\n';
}

} // namespace

void writeEstimate(std::ostream& out, const ReportHeader& header, const ListingPlan& plan)
{
    const PlanSummary s = summarize(plan);
    int read = 0;
    for (const PlannedRow& row : plan.rows)
        read += row.bytesRead && row.plan.action != RowAction::Write ? 1 : 0;
    char line[256];
    std::snprintf(line, sizeof line, "expected %.6f round_trip %.6f work %.6f read %d written %d round_trips %.0f\n",
                  expectedSeconds(plan, header.roundTripSeconds), header.roundTripSeconds, s.workSeconds, read,
                  s.write, expectedRoundTrips(plan));
    out << line;
}

void writeRightsOnly(std::ostream& out, const ReportHeader& header)
{
    writeHead(out, header);
    out << "rows      not read: without SELECT neither Run nor this check can list them\n";
}

void writeReport(std::ostream& out, const ReportHeader& header, const ListingPlan& plan)
{
    writeHead(out, header);
    const PlanSummary s = summarize(plan);

    out << "rows      " << s.listed << " listed";
    const char* separator = ": ";
    for (const auto& [type, rows] : s.types) {
        out << separator << rows << ' ' << type;
        separator = ", ";
    }
    out << '\n';
    for (const auto& [type, rows] : s.types) {
        const auto it = std::find_if(plan.rows.begin(), plan.rows.end(),
                                     [&](const PlannedRow& r) { return displayType(r) == type; });
        if (it != plan.rows.end() && nearlyJpg(*it))
            out << "          " << type << " is not exactly \"JPG\": Run passes over "
                << plural(static_cast<std::size_t>(rows), "this row", "these rows") << '\n';
    }
    if (plan.count != s.listed)
        out << "warning   the run's count says " << plan.count << " rows, its listing has " << s.listed << '\n';

    if (s.stops.empty()) {
        out << "run       passes every row: writes " << s.write << ", keeps " << s.keep << ", passes over " << s.pass
            << '\n';
    } else {
        const PlannedRow& first = *s.stops.front();
        out << "run now   stops at row " << first.row << " of " << s.listed << " (" << name(first)
            << "): " << first.plan.message << "\n          before it, writes " << s.writtenBeforeStop << " of the "
            << s.handledBeforeStop << " pictures it handles\n";
        out << "fixed     once the " << plural(s.stops.size(), "stopping row is", "stopping rows are")
            << " dealt with: writes " << s.write << ", keeps " << s.keep << ", passes over " << s.pass
            << " (besides the corrected rows)\n";
    }
    out << "bytes     " << megabytes(s.storedBytes) << " of pictures Run reads; after the run "
        << megabytes(s.stops.empty() ? s.afterDealtWith : s.afterNow);
    if (!s.stops.empty())
        out << " as things are, " << megabytes(s.afterDealtWith) << " with the stopping rows dealt with";
    out << '\n';
    const double whole = expectedSeconds(plan, header.roundTripSeconds);
    out << "time      about " << duration(whole) << " for the whole run at this distance";
    if (!s.stops.empty())
        out << " (as things are it stops after about "
            << duration(expectedSeconds(plan, header.roundTripSeconds, s.stops.front()->row)) << ")";
    out << '\n';

    if (s.stops.empty())
        return;
    out << "\nrows that stop the run\n";
    std::size_t last = 9, firstName = 10, message = 7;
    for (const PlannedRow* r : s.stops) {
        last = std::max(last, width(r->lastName));
        firstName = std::max(firstName, width(r->firstName));
        message = std::max(message, width(r->plan.message));
    }
    char number[32];
    out << "  " << padded("row", 6) << padded("imageid", 9) << padded("last name", last + 2)
        << padded("first name", firstName + 2) << padded("message", message + 2) << "bytes\n";
    for (const PlannedRow* r : s.stops) {
        std::snprintf(number, sizeof number, "%d", r->row);
        out << "  " << padded(number, 6);
        std::snprintf(number, sizeof number, "%d", r->imageId);
        out << padded(number, 9) << padded(r->lastName, last + 2) << padded(r->firstName, firstName + 2)
            << padded(r->plan.message, message + 2) << r->plan.bytesKind << " (" << r->plan.storedBytes
            << " bytes)\n";
    }
}

} // namespace dwindle::check
