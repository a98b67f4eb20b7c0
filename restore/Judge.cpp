/*
 * Builds the restore plan by giving each picture id a verdict. The constructor merges the two
 * censuses into entries_, with index_ mapping an id to its slot. It also settles the ids that the
 * row counts alone decide. written() and left() record each listing row the run met and judge the
 * undecided ids against the live bytes. finish() judges any id the listing never reached, fills in
 * names and overwrite requests, then orders the plan and appends named ids that neither database
 * has.
 */
#include "Judge.h"

#include <algorithm>
#include <limits>

namespace dwindle::restore {

namespace {

// A linear search by exact string equality over a scope list.
bool named(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

Judge::Judge(ImagesById& live, ImagesById& copy, const std::vector<IdRows>& liveIds, const std::vector<IdRows>& copyIds,
             Scope scope)
    : live_(live), copy_(copy), scope_(std::move(scope))
{
    // An id already seen in the other census reuses its entry, so one verdict holds both sides'
    // counts and sizes.
    auto add = [&](const IdRows& rows, bool inCopy) {
        if (!wanted(rows.imageId))
            return;
        auto [it, added] = index_.try_emplace(rows.imageId, entries_.size());
        if (added) {
            Entry& e = entries_.emplace_back();
            e.verdict.imageId = rows.imageId;
        }
        IdVerdict& v = entries_[it->second].verdict;
        (inCopy ? v.copyRows : v.liveRows) = rows.rows;
        (inCopy ? v.copyBytes : v.liveBytes) = rows.bytes;
    };
    // The copy goes first, so new entries follow the copy's census order and then the ids found
    // only in the live store.
    for (const IdRows& rows : copyIds)
        add(rows, true);
    for (const IdRows& rows : liveIds)
        add(rows, false);

    // What the census alone decides: an update by IMAGEID that would reach
    // several rows, or no row, or that has nothing to put back.
    for (Entry& e : entries_) {
        IdVerdict& v = e.verdict;
        // Several rows on either side outrank a missing side: copyRows 0 with liveRows 2 becomes
        // NotById.
        if (v.copyRows > 1 || v.liveRows > 1) {
            v.decision = Decision::NotById;
            v.why = Why::SeveralRows;
        } else if (v.copyRows == 0) {
            v.decision = Decision::ChangedSince;
            v.why = Why::NotInCopy;
        } else if (v.liveRows == 0) {
            v.decision = Decision::ChangedSince;
            v.why = Why::GoneNow;
        } else {
            // One row on each side: left undecided, so the bytes decide it later.
            continue;
        }
        e.decided = true;
    }
}

bool Judge::wanted(const PictureId& imageId) const
{
    // An empty ids list puts every id in scope, whatever overwrite names.
    if (scope_.ids.empty())
        return true;
    const std::string& text = imageId.text();
    return named(scope_.ids, text) || named(scope_.overwrite, text);
}

Judge::Entry* Judge::entry(const PictureId& imageId)
{
    const auto it = index_.find(imageId);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

Judge::Entry* Judge::listed(const RowOutcome& row)
{
    Entry* e = entry(row.imageId);
    // listedAt 0 marks an entry no row has reached, so only the first listing row sets the row and
    // names; a row numbered 0 would never count as listed.
    if (e != nullptr && e->listedAt == 0) {
        e->listedAt = row.row;
        e->verdict.lastName = row.lastName;
        e->verdict.firstName = row.firstName;
    }
    return e;
}

void Judge::written(const RowOutcome& row, const SharedBytes& copyPicture, const TMemoryStream& reencoding)
{
    Entry* e = listed(row);
    if (e == nullptr)
        return;
    // Recorded even for decided entries, so the plan shows the run's size for every written id.
    e->verdict.runBytes = reencoding.Size();
    if (e->decided)
        return;
    const SharedBytes run = reencoding.Bytes();
    judge(*e, &run, &copyPicture);
}

void Judge::left(const RowOutcome& row, const SharedBytes* copyPicture)
{
    Entry* e = listed(row);
    if (e == nullptr || e->decided)
        return;
    judge(*e, nullptr, copyPicture);
}

void Judge::judge(Entry& e, const SharedBytes* runBytes, const SharedBytes* copyBytes)
{
    IdVerdict& v = e.verdict;
    // Starts as changed and only a proven byte match lifts it; the reason depends on whether run
    // bytes were offered.
    e.decided = true;
    v.decision = Decision::ChangedSince;
    v.why = runBytes != nullptr ? Why::NotRunsBytes : Why::NotCopysBytes;
    // Only single-row entries get here, so an empty size means a NULL picture.
    if (!v.liveBytes) {
        // No picture now: as in the copy only where the copy has none either.
        if (!v.copyBytes) {
            v.decision = Decision::Unchanged;
            v.why = Why::None;
        }
        return;
    }
    // Sizes are compared before any picture is read: with live 5000 bytes, run 3000 and copy 5000,
    // only the copy can match, so the live picture is read once.
    const auto size = static_cast<std::size_t>(*v.liveBytes);
    const bool mayBeRuns = runBytes != nullptr && runBytes->size() == size;
    const bool mayBeCopys = v.copyBytes && static_cast<std::size_t>(*v.copyBytes) == size;
    if (!mayBeRuns && !mayBeCopys)
        return;
    const StoredPicture now = live_.picture(v.imageId);
    if (now.null)
        return;
    // The run's bytes are tried first; a match means this run wrote the picture.
    if (mayBeRuns && sameBytes(now.bytes, *runBytes)) {
        v.decision = Decision::Restorable;
        v.why = Why::None;
        return;
    }
    if (!mayBeCopys)
        return;
    // left() without a picture and finish() pass null, so the copy's picture is read from the copy
    // store.
    const SharedBytes copy = copyBytes != nullptr ? *copyBytes : copy_.picture(v.imageId).bytes;
    if (sameBytes(now.bytes, copy)) {
        v.decision = Decision::Unchanged;
        v.why = Why::None;
    }
}

RestorePlan Judge::finish()
{
    for (Entry& e : entries_) {
        if (!e.decided)
            judge(e, nullptr, nullptr);
        IdVerdict& v = e.verdict;
        // Unlisted ids take the live store's PERSONS names first, then the copy's when the live
        // names are both empty.
        if (e.listedAt == 0) {
            PersonName name = v.liveRows > 0 ? live_.person(v.imageId) : PersonName{};
            if (name.lastName.empty() && name.firstName.empty() && v.copyRows > 0)
                name = copy_.person(v.imageId);
            v.lastName = std::move(name.lastName);
            v.firstName = std::move(name.firstName);
        }
        v.overwriteAsked = named(scope_.overwrite, v.imageId.text());
        if (!v.overwriteAsked)
            continue;
        // Overwrite is granted only to a ChangedSince id whose bytes differ and whose copy picture
        // is not NULL; refusals keep the reason.
        if (v.decision == Decision::NotById)
            v.overwriteRefused = v.why;
        else if (v.decision != Decision::ChangedSince)
            continue; // restored or as the copy has it anyway
        else if (v.why == Why::NotInCopy || v.why == Why::GoneNow)
            v.overwriteRefused = v.why;
        else if (!v.copyBytes)
            v.overwriteRefused = Why::CopyPictureNull;
        else
            v.overwrite = true;
    }

    // The listing's ids in the run's order, then the others in the census'.
    std::vector<const Entry*> order;
    for (const Entry& e : entries_)
        order.push_back(&e);
    // Unlisted entries sort as the largest int, and stable_sort keeps census order among them.
    std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
        const int unlisted = std::numeric_limits<int>::max();
        return (a->listedAt == 0 ? unlisted : a->listedAt) < (b->listedAt == 0 ? unlisted : b->listedAt);
    });
    RestorePlan plan;
    for (const Entry* e : order)
        plan.ids.push_back(e->verdict);

    // Named ids that neither database has.
    std::vector<std::string> asked = scope_.ids;
    asked.insert(asked.end(), scope_.overwrite.begin(), scope_.overwrite.end());
    // Checked against the plan as it grows, so text named both in ids and in overwrite is appended
    // only once.
    for (const std::string& text : asked) {
        const bool known =
            std::any_of(plan.ids.begin(), plan.ids.end(), [&](const IdVerdict& v) { return v.imageId.text() == text; });
        if (known)
            continue;
        IdVerdict& v = plan.ids.emplace_back();
        v.imageId = PictureId::varchar(text);
        v.decision = Decision::NoSuchId;
        v.overwriteAsked = named(scope_.overwrite, text);
    }
    return plan;
}

} // namespace dwindle::restore
