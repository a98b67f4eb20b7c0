#pragma once
// The plan of a run: the count and the picture listing read as Run reads them,
// in the run's order, and for every row what Run would do with it, decided by
// the run's own steps. One connection reads; the decoding and re-encoding run
// on worker threads, with at most a few rows' bytes in flight between them.

#include "picture/RowPlan.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace dwindle {
class PictureStore;
}

namespace dwindle::check {

struct PlannedRow {
    int row = 0; // 1-based, in the run's order
    std::int32_t imageId = 0;
    std::string lastName; // UTF-8, as the window shows them
    std::string firstName;
    std::string type; // as stored, blanks kept; "" for NULL
    bool typeNull = false;
    bool bytesRead = false; // the stored picture was read (typed "JPG")
    RowPlan plan;
    double workSeconds = 0; // the decode and re-encode of this row, its thread's processor time
};

struct ListingPlan {
    int count = 0;               // what the run's bar counts to (its count statement)
    std::deque<PlannedRow> rows; // every listing row, in the run's order
};

// Reads the count and the listing through the store's statements in its open
// transaction (the caller made it read-only) and plans every row on `workers`
// threads. progress(done, count) is called on the calling thread as rows are
// read and planned. Database failures leave the call; the picture's own
// failures are Stop plans.
ListingPlan planListing(PictureStore& store, int workers, const std::function<void(int done, int count)>& progress);

} // namespace dwindle::check
