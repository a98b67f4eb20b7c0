// The job's floor: what a batch run has to do at the least, in one process
// without a window. Every row of the listing along the run's own road
// (ShrinkRun.h): for a JPG row the blob read, decoded, encoded at quality 40,
// the re-encoding decoded (what the shrunk picture's box does to show it),
// and, where the write rule says so, a new blob and the update; all in one
// transaction, committed at the end.
#include "RunBench.h"

#include "core/Stream.h"
#include "db/PictureListing.h"
#include "db/PictureStore.h"
#include "picture/JPEGImage.h"
#include "picture/ShrinkRun.h"

#include <chrono>

namespace dwindle::bench {

RunFigures runFloor(const std::string& connection)
{
    RunFigures figures;
    // The window's own store, connected as Connect connects.
    PictureStore store(defaultClientLibrary());
    const auto colon = connection.find(':');
    store.Connect(connection.substr(0, colon), connection.substr(colon + 1));

    const auto start = std::chrono::steady_clock::now();
    {
        PictureListing listing(store);
        ShrinkRun run(listing.severalPictures());
        RowSteps steps;
        steps.readStored = [&](TMemoryStream& stream) {
            listing.readPicture(stream);
            return listing.imageId();
        };
        steps.shrunk = [](TJPEGImage& result, const TMemoryStream&) { result.EnsureBitmap(); };
        steps.write = [&](std::int32_t imageId, TMemoryStream& stream) {
            store.UpdateImage(imageId, stream);
            ++figures.written;
        };
        while (!listing.atEnd()) {
            if (run.row(listing.type(), steps).decision.action != RowAction::Pass)
                ++figures.pictures;
            listing.next();
        }
    }
    store.qryImages()->Close();
    store.IBTransaction1()->Commit();
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return figures;
}

} // namespace dwindle::bench
