/*
 * Turns a plan's decisions and reasons into the words that the plan and its file print, and
 * derives the program's exit status from the verdicts of the plan's ids.
 */
#include "RestorePlan.h"

#include <algorithm>

namespace dwindle::restore {

const char* decisionName(Decision decision) noexcept
{
    switch (decision) {
    case Decision::Restorable:
        return "restorable";
    case Decision::Unchanged:
        return "unchanged";
    case Decision::ChangedSince:
        return "changed since";
    case Decision::NotById:
        return "not restorable by id";
    case Decision::NoSuchId:
        return "no such id";
    }
    // Reached only for a value outside the enumerators, and gives an empty name rather than none.
    return "";
}

const char* whyText(Why why) noexcept
{
    switch (why) {
    case Why::None:
        return "";
    case Why::SeveralRows:
        return "several IMAGES rows under this id: the update by IMAGEID would write one picture over each";
    case Why::NotInCopy:
        return "the copy has no picture under this id: added since";
    case Why::GoneNow:
        return "IMAGES has no row under this id any more";
    case Why::NotRunsBytes:
        return "neither the copy's picture nor what the run writes for it: changed since the run";
    case Why::NotCopysBytes:
        return "not the copy's picture, which the run leaves as it is: changed since the copy";
    case Why::CopyPictureNull:
        return "the copy's row holds no picture (NULL)";
    }
    return "";
}

int exitStatus(const RestorePlan& plan) noexcept
{
    // The status is 1 as soon as one id is left alone: restorable, unchanged and an un-overwritten
    // changed-since id give 1, while restorable and unchanged alone give 0.
    return std::any_of(plan.ids.begin(), plan.ids.end(), [](const IdVerdict& id) { return id.leftAlone(); }) ? 1 : 0;
}

} // namespace dwindle::restore
