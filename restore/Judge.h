#pragma once
// dwindle-restore's decisions, id by id (RestorePlan.h): from both databases'
// IMAGES (ImagesById.h), and from what the run does with each row of the
// copy's listing, which the run over the copy hands over row by row as it
// decides it (RestoreSink.h). Every comparison of pictures is byte for byte;
// the sizes of the census only spare the reads that cannot match.

#include "ImagesById.h"
#include "RestorePlan.h"
#include "core/Stream.h"
#include "run/RowOutcome.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace dwindle::restore {

// The ids looked at, by their text as the plan shows it (PictureId::text()).
struct Scope {
    std::vector<std::string> ids; // none: every id
    std::vector<std::string> overwrite;
};

class Judge {
public:
    // The ids of both databases' IMAGES as their census gives them
    // (ImagesById::census). Takes ownership of neither reader; both must
    // outlive the judge.
    Judge(ImagesById& live, ImagesById& copy, const std::vector<IdRows>& liveIds, const std::vector<IdRows>& copyIds,
          Scope scope);

    // Whether the id is looked at.
    bool wanted(const PictureId& imageId) const;

    // The run writes reencoding over the picture of the row's id, the copy's
    // picture being copyPicture: IMAGES now is read where its size is that of
    // either.
    void written(const RowOutcome& row, const SharedBytes& copyPicture, const TMemoryStream& reencoding);
    // The run leaves the row's picture as it is: it keeps it, passes over it
    // or stops at it. copyPicture: the copy's bytes where the run read them,
    // null otherwise (they are read when needed).
    void left(const RowOutcome& row, const SharedBytes* copyPicture);

    // The ids that no row of the listing decided, compared picture with
    // picture; the overwrites; the plan.
    RestorePlan finish();

private:
    struct Entry {
        IdVerdict verdict;
        bool decided = false;
        int listedAt = 0; // the first listing row that shows it, 0 for none
    };

    Entry* entry(const PictureId& imageId);
    Entry* listed(const RowOutcome& row);
    // Decides an entry from IMAGES now, against the run's bytes where the
    // run writes (null otherwise) and the copy's.
    void judge(Entry& e, const SharedBytes* runBytes, const SharedBytes* copyBytes);

    ImagesById& live_;
    ImagesById& copy_;
    Scope scope_;
    std::vector<Entry> entries_; // in the census' order: the copy's ids, then those only IMAGES has now
    std::unordered_map<PictureId, std::size_t, ExactValueHash> index_;
};

} // namespace dwindle::restore
