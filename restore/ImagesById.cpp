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

ImagesById::ImagesById(PictureStore& store)
    : census_("qryCensus", *store.dbPaxtor(), kCensusSql), picture_("qryPictureById", *store.dbPaxtor(), kPictureSql),
      person_("qryPersonById", *store.dbPaxtor(), kPersonSql)
{
    // The pictures in pieces of up to 64 KB, as dwindle-check reads its
    // listing: the same bytes in about half the round trips.
    picture_.SetLargeBlobReads(true);
}

std::vector<IdRows> ImagesById::census()
{
    std::vector<IdRows> ids;
    std::unordered_map<PictureId, std::size_t, ExactValueHash> at;
    census_.Close();
    for (census_.Open(); !census_.Eof(); census_.Next()) {
        PictureId id = census_.FieldByName("ImageId").AsExactValue();
        const TField& bytes = census_.FieldByName("Bytes");
        const auto [it, added] = at.try_emplace(id, ids.size());
        if (added) {
            IdRows& rows = ids.emplace_back();
            rows.imageId = std::move(id);
            rows.rows = 1;
            if (!bytes.IsNull())
                rows.bytes = bytes.AsInteger();
        } else {
            IdRows& rows = ids[it->second];
            ++rows.rows;
            rows.bytes.reset();
        }
    }
    census_.Close();
    return ids;
}

StoredPicture ImagesById::picture(const PictureId& imageId)
{
    picture_.Close();
    picture_.ParamByName("IMAGEID").SetAsExactValue(imageId);
    picture_.Open();
    if (picture_.Eof()) {
        picture_.Close();
        throw EDatabaseError("IMAGES has no row under IMAGEID " + imageId.quoted());
    }
    StoredPicture picture;
    const TField& field = picture_.FieldByName("IMAGE");
    picture.null = field.IsNull();
    if (!picture.null) {
        TMemoryStream stream;
        field.SaveToStream(stream);
        picture.bytes = stream.Bytes();
    }
    picture_.Close();
    return picture;
}

PersonName ImagesById::person(const PictureId& imageId)
{
    person_.Close();
    person_.ParamByName("IMAGEID").SetAsExactValue(imageId);
    PersonName name;
    person_.Open();
    if (!person_.Eof()) {
        name.lastName = person_.FieldByName("LastName").AsUtf8String();
        name.firstName = person_.FieldByName("FirstName").AsUtf8String();
    }
    person_.Close();
    return name;
}

} // namespace dwindle::restore
