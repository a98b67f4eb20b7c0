/*
 * Estimates a run's time from a listing plan. Round trips are a fixed count per run, plus, for
 * each read row, two and its stored picture's pieces, and for a written row two more and its
 * shrunk picture's pieces. Seconds are the read rows' work, scaled by the window factor, plus
 * those round trips at the measured distance.
 */
#include "RunTime.h"

#include "db/BlobPieces.h"
#include "run/Runner.h"

namespace dwindle::check {

namespace {

// Pieces of kBlobPieceBytes for a picture of bytes.
double pieces(std::int64_t bytes)
{
    const auto piece = static_cast<std::int64_t>(kBlobPieceBytes);
    // Rounds up: were a piece 100 bytes, 250 bytes would give (250 + 99) / 100 = 3 pieces, and 0
    // bytes none.
    return static_cast<double>((bytes + piece - 1) / piece);
}

} // namespace

double windowWorkFactor() noexcept
{
    return windowWorkers() > 0 ? kWindowWorkFactorAhead : kWindowWorkFactor;
}

double expectedRoundTrips(const ListingPlan& plan, int limitRow)
{
    double roundTrips = kRoundTripsPerRun;
    for (const PlannedRow& row : plan.rows) {
        // The loop stops at the first row numbered past limitRow; a limitRow of 0 counts every
        // row.
        if (limitRow > 0 && row.row > limitRow)
            break;
        if (!row.read)
            continue;
        roundTrips += kRoundTripsPerReadRow + pieces(row.facts.storedBytes);
        if (row.action == RowAction::Write)
            roundTrips += kRoundTripsPerWrittenRow + pieces(row.facts.shrunkBytes);
    }
    return roundTrips;
}

double expectedSeconds(const ListingPlan& plan, double roundTripSeconds, int limitRow)
{
    double work = 0;
    for (const PlannedRow& row : plan.rows) {
        if (limitRow > 0 && row.row > limitRow)
            break;
        if (row.read)
            work += row.workSeconds;
    }
    // With 10 s of work, no workers (factor 2.1) and 1000 round trips at 0.005 s, the estimate is
    // 21 + 5 = 26 s.
    return work * windowWorkFactor() + expectedRoundTrips(plan, limitRow) * roundTripSeconds;
}

} // namespace dwindle::check
