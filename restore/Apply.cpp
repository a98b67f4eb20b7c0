/*
 * Writes the copy's picture back into the live store for every id the plan marks, and reads each
 * one back to check it. The number of writes is counted first, so progress can report done out of
 * all. Any failure is raised as EDatabaseError naming the id, and the caller then rolls back. The
 * totals grow only after a read-back matches.
 */
#include "Apply.h"

#include "core/Exceptions.h"
#include "core/FailureText.h"
#include "db/PictureStore.h"

#include <algorithm>
#include <exception>
#include <string>

namespace dwindle::restore {

namespace {

std::string named(const IdVerdict& v)
{
    std::string text = "IMAGEID " + v.imageId.quoted();
    // The names are added when either one is known; when both are empty the text is just the
    // quoted id.
    if (!v.lastName.empty() || !v.firstName.empty())
        text += " (" + v.lastName + ", " + v.firstName + ")";
    return text;
}

} // namespace

Applied applyPlan(const RestorePlan& plan, PictureStore& live, ImagesById& liveImages, ImagesById& copyImages,
                  const ApplyProgress& progress)
{
    // Counted before the loop so every progress call carries the same total.
    const auto count = static_cast<int>(
        std::count_if(plan.ids.begin(), plan.ids.end(), [](const IdVerdict& v) { return v.writes(); }));
    Applied applied;
    for (const IdVerdict& v : plan.ids) {
        if (!v.writes())
            continue;
        const StoredPicture original = copyImages.picture(v.imageId);
        TMemoryStream stream;
        stream.WriteShared(original.bytes);
        try {
            live.UpdateImage(v.imageId, stream);
        } catch (...) {
            // Any exception type is replaced here, but the server's message is kept after the id
            // and the names.
            throw EDatabaseError("writing " + named(v) +
                                 " failed: " + failureText(describeFailure(std::current_exception()).message));
        }
        // The one row under the id holds the copy's picture, unless a trigger
        // changed the write or kept the old bytes.
        const StoredPicture now = liveImages.picture(v.imageId);
        // Uses StoredPicture equality: a NULL on one side only is a mismatch, and otherwise the
        // bytes are compared.
        if (!(now == original))
            throw EDatabaseError(named(v) + " reads back " +
                                 (now.null ? std::string("no picture") : std::to_string(now.bytes.size()) + " bytes") +
                                 " after its write, not the copy's picture of " +
                                 std::to_string(original.bytes.size()) +
                                 " bytes: a trigger on IMAGES changed or kept it");
        ++applied.pictures;
        applied.bytes += static_cast<std::int64_t>(original.bytes.size());
        if (progress)
            progress(applied.pictures, count);
    }
    return applied;
}

} // namespace dwindle::restore
