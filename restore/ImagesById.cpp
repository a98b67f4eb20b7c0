#include "ImagesById.h"

#include "core/Exceptions.h"
#include "db/PictureStore.h"

#include <cstring>
#include <unordered_map>

namespace dwindle::restore {

namespace {

// Every row's id and the size of its picture; no picture is read. Rows of
// one id are counted here, not by the server: the ids are then compared as
// PictureIds compare them (numbers by value, text without its trailing
// blanks), as the server compares them in the update's WHERE.
const std::vector<std::string> kCensusSql = {
    "select imageid as ImageId, octet_length(image) as Bytes from images where imageid is not null",
};

const std::vector<std::string> kPictureSql = {
    "select image as IMAGE from images where imageid = :IMAGEID",
};

const std::vector<std::string> kPersonSql = {
    "select lastname as LastName, firstname as FirstName from persons where imageid = :IMAGEID",
    "order by lastname, firstname",
};

} // namespace

bool sameBytes(const SharedBytes& a, const SharedBytes& b) noexcept
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool StoredPicture::operator==(const StoredPicture& other) const noexcept
{
    if (null || other.null)
        return null == other.null;
    return sameBytes(bytes, other.bytes);
}

ImagesById::ImagesById(PictureStore& store) : store_(store) {}

std::vector<IdRows> ImagesById::census()
{
    std::vector<IdRows> ids;
    std::unordered_map<PictureId, std::size_t, ExactValueHash> at;
    store_.readRecords("qryCensus", kCensusSql, [&](const RecordRow& row) {
        PictureId id = row.exact("ImageId");
        const auto [it, added] = at.try_emplace(id, ids.size());
        if (added) {
            IdRows& rows = ids.emplace_back();
            rows.imageId = std::move(id);
            rows.rows = 1;
            if (!row.isNull("Bytes"))
                rows.bytes = row.integer("Bytes");
        } else {
            IdRows& rows = ids[it->second];
            ++rows.rows;
            rows.bytes.reset();
        }
    });
    return ids;
}

StoredPicture ImagesById::picture(const PictureId& imageId)
{
    std::optional<StoredPicture> picture;
    store_.readRecords("qryPictureById", kPictureSql,
                       [&](const RecordRow& row) {
                           if (picture)
                               return; // the first row; an id of several rows is not read so
                           picture.emplace();
                           picture->null = row.isNull("IMAGE");
                           if (!picture->null)
                               picture->bytes = row.picture("IMAGE");
                       },
                       {{"IMAGEID", imageId}});
    if (!picture)
        throw EDatabaseError("IMAGES has no row under IMAGEID " + imageId.quoted());
    return *picture;
}

PersonName ImagesById::person(const PictureId& imageId)
{
    std::optional<PersonName> name;
    store_.readRecords("qryPersonById", kPersonSql,
                       [&](const RecordRow& row) {
                           if (!name)
                               name = PersonName{row.utf8("LastName"), row.utf8("FirstName")};
                       },
                       {{"IMAGEID", imageId}});
    return name.value_or(PersonName{});
}

} // namespace dwindle::restore
