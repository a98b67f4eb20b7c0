// The job's floor: what a batch run has to do at the least, in one process
// without a window. For every JPG row of the listing: read the blob, decode it,
// encode at quality 40, decode the re-encoding (what the shrunk picture's box
// does to show it), and for a stored picture over 50000 bytes a new blob and
// the update; all in one transaction, committed at the end.
#include "RunBench.h"

#include "core/Stream.h"
#include "db/PictureStore.h"
#include "picture/JPEGImage.h"
#include "picture/Shrink.h"

#include <chrono>

namespace dwindle::bench {

RunFigures runFloor(const std::string& connection)
{
    RunFigures figures;
    // The window's own store, connected as Connect connects.
    PictureStore store(defaultClientLibrary());
    const auto colon = connection.find(':');
    store.Connect(connection.substr(0, colon), connection.substr(colon + 1));
    TIBQuery& listing = *store.qryImages();

    const auto start = std::chrono::steady_clock::now();
    TMemoryStream stored;
    TMemoryStream shrunk;
    listing.Open();
    while (!listing.Eof()) {
        if (listing.FieldByName("IMAGETYPE").AsString() == "JPG") {
            stored.Clear();
            listing.FieldByName("Image").SaveToStream(stored);
            const std::int32_t imageId = listing.FieldByName("ImageId").AsInteger();
            TJPEGImage working;
            working.SetQuality(kShrunkQuality);
            stored.SetPosition(0);
            working.LoadJpeg(stored);
            reencode(working, shrunk);
            TJPEGImage result;
            shrunk.SetPosition(0);
            result.LoadJpeg(shrunk);
            result.EnsureBitmap();
            if (stored.Size() > kWriteBackAbove) {
                store.UpdateImage(imageId, shrunk);
                ++figures.written;
            }
            ++figures.pictures;
        }
        listing.Next();
    }
    listing.Close();
    store.IBTransaction1()->Commit();
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return figures;
}

} // namespace dwindle::bench
