#include "WriteTrial.h"

#include "core/Exceptions.h"
#include "core/FailureText.h"
#include "core/Stream.h"
#include "db/IBQuery.h"
#include "db/PictureListing.h"
#include "db/PictureStore.h"
#include "picture/ShrinkRun.h"

#include <ibase.h>

#include <cstdint>
#include <limits>

namespace dwindle::check {

namespace {

const std::vector<std::string> kIdRangeSql = {
    "select min(imageid) as LOWEST, max(imageid) as HIGHEST from images",
};

std::string failureBoxText()
{
    return failureText(describeFailure(std::current_exception()).message);
}

// A picture id that no row of IMAGES has: one below the lowest, or one above
// the highest when the lowest is the smallest integer.
std::int32_t unusedImageId(PictureStore& store)
{
    TIBQuery range("qryImageIdRange", *store.dbPaxtor(), kIdRangeSql);
    range.Open();
    std::int32_t id = 0;
    if (!range.FieldByName("LOWEST").IsNull()) {
        const std::int32_t lowest = range.FieldByName("LOWEST").AsInteger();
        id = lowest > std::numeric_limits<std::int32_t>::min() ? lowest - 1
                                                               : range.FieldByName("HIGHEST").AsInteger() + 1;
    }
    range.Close();
    return id;
}

} // namespace

std::optional<std::string> updateRefusal(PictureStore& store)
{
    const std::int32_t id = unusedImageId(store);
    TMemoryStream nothing;
    try {
        store.UpdateImage(id, nothing);
    } catch (const EIBInterBaseRoleError&) { // SQL code -551: no permission
        return failureBoxText();
    } catch (const EIBInterBaseError& e) {
        // IMAGES a view that Firebird cannot update (a join), or whose IMAGE
        // is an expression: the server refuses the statement before any row.
        if (e.iboErrorCode() == isc_read_only_view || e.iboErrorCode() == isc_read_only_field)
            return failureBoxText();
        throw;
    }
    return std::nullopt;
}

TrialWrite tryFirstWrite(const std::string& server, const std::string& path, const ListingPlan& plan)
{
    TrialWrite trial;
    for (const PlannedRow& row : plan.rows)
        if (row.plan.action == RowAction::Write) {
            trial.row = &row;
            break;
        }
    if (!trial.row)
        return trial;

    // A lock time-out of 0: no wait on a row that someone else holds.
    PictureStore store(defaultClientLibrary(), 0);
    store.Connect(server, path);
    try {
        PictureListing listing(store);
        for (int number = 1; number < trial.row->row && !listing.atEnd(); ++number)
            listing.next();
        if (listing.atEnd() || listing.imageId() != trial.row->imageId)
            throw EDatabaseError("the listing changed since the plan: row " + std::to_string(trial.row->row) +
                                 " is no longer IMAGEID " + std::to_string(trial.row->imageId));
        ShrinkRun run(listing.severalPictures());
        RowSteps steps;
        steps.readStored = [&](TMemoryStream& stream) {
            listing.readPicture(stream);
            return listing.imageId();
        };
        steps.write = [&](std::int32_t imageId, TMemoryStream& stream) { store.UpdateImage(imageId, stream); };
        if (run.row(listing.type(), steps).decision.action != RowAction::Write)
            throw EDatabaseError("the picture of row " + std::to_string(trial.row->row) +
                                 " changed since the plan: Run no longer writes it");
    } catch (...) {
        trial.failure = failureBoxText();
    }
    if (store.IBTransaction1()->Active())
        store.IBTransaction1()->Rollback();
    return trial;
}

} // namespace dwindle::check
