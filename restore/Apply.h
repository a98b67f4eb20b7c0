#pragma once
// The plan written (--apply): the copy's picture of every id that the plan
// writes (RestorePlan.h), through the run's own update (the picture store's
// UpdateImage), in the live store's one open transaction, each write read
// back in that transaction. The caller commits when every write read back
// right, and rolls back on any failure: then nothing is restored, as when the
// program is killed on the way (nothing is committed before the end).

#include "ImagesById.h"
#include "RestorePlan.h"

#include <cstdint>
#include <functional>

namespace dwindle {
class PictureStore;
}

namespace dwindle::restore {

struct Applied {
    int pictures = 0;       // written and read back
    std::int64_t bytes = 0; // their bytes, as the copy has them
};

// Writes done of all, on the calling thread.
using ApplyProgress = std::function<void(int done, int count)>;

// Reads each picture from the copy, writes it and reads it back. A write that
// the server refuses (a trigger's exception, a lock), and a read-back that is
// not the copy's picture (a trigger changed or kept the bytes), raise
// EDatabaseError naming the id and the person, with the server's message.
Applied applyPlan(const RestorePlan& plan, PictureStore& live, ImagesById& liveImages, ImagesById& copyImages,
                  const ApplyProgress& progress);

} // namespace dwindle::restore
