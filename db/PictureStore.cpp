#include "PictureStore.h"

#include "core/Stream.h"

#include <string>
#include <vector>

namespace dwindle {

namespace {

// The three fixed statements, line by line; the blanks are part of them.

// The number of employee pictures, read as "EmpCount".
const std::vector<std::string> kCountSql = {
    "select",
    "  count(*) as EmpCount",
    "from",
    "  employees e inner join persons p on e.employeeid=p.employeeid",
    "              inner join images i on p.imageid=i.imageid",
};

// The pictures in order of last name and first name.
const std::vector<std::string> kImagesSql = {
    "select",
    "  p.firstname,",
    "  p.lastname,",
    "  e.employeeid,",
    "  i.imageid,",
    "  i.image,",
    "  i.imagetype",
    "from",
    "  employees e inner join persons p on e.employeeid=p.employeeid",
    "              inner join images i on p.imageid=i.imageid",
    "order by ",
    "  p.lastname,",
    "  p.firstname",
};

// The listing as the run reads it, each row with the key of the IMAGES row it
// shows, by which a rehearsal reads its writes back. The rows, their order
// and the run's columns are the listing's own.
std::vector<std::string> imagesKeyedSql()
{
    std::vector<std::string> sql = kImagesSql;
    sql.at(6) = "  i.imagetype,";
    sql.insert(sql.begin() + 7, "  i.rdb$db_key as IMAGES_ROW");
    return sql;
}

// The picture ids under which IMAGES holds more than one picture: rows whose
// bytes differ (a NULL picture differs from any bytes). An HR application that
// keeps a portrait's history, or a table without a key that took an upload
// twice, has several rows under one id; the update by IMAGEID would write one
// re-encoding over all of them. Rows of one id with the same bytes (a doubled
// upload) are not listed: one re-encoding over all of them loses nothing. A
// row is compared only with the other rows of its id, so a table whose ids
// are unique costs no picture comparison.
const std::vector<std::string> kSeveralPicturesSql = {
    "select distinct",
    "  a.imageid as ImageId",
    "from",
    "  images a inner join images b on a.imageid=b.imageid and a.rdb$db_key<>b.rdb$db_key",
    "where",
    "  a.image is distinct from b.image",
};

// New bytes for one picture id.
const std::vector<std::string> kUpdateImageSql = {
    "update IMAGES set",
    "  IMAGE = :IMAGE",
    "where",
    "  IMAGEID = :IMAGEID",
};

} // namespace

PictureStore::PictureStore(const std::string& clientLibrary, int lockTimeoutSeconds)
{
    try {
        dbPaxtor_ = std::make_unique<TIBDatabase>("dbPaxtor", clientLibrary);
        // The listing is made before the transaction: every statement runs in
        // the transaction its connection has when the statement is used.
        qryImages_ = std::make_unique<TIBQuery>("qryImages", *dbPaxtor_, kImagesSql);
        IBTransaction1_ = std::make_unique<TIBTransaction>(*dbPaxtor_, "IBTransaction1");
        IBTransaction1_->SetLockTimeout(lockTimeoutSeconds);
        qryUpdateImage_ = std::make_unique<TIBQuery>("qryUpdateImage", *dbPaxtor_, kUpdateImageSql);
        qryCount_ = std::make_unique<TIBQuery>("qryCount", *dbPaxtor_, kCountSql);
        qrySeveralPictures_ = std::make_unique<TIBQuery>("qrySeveralPictures", *dbPaxtor_, kSeveralPicturesSql);
        qryImagesKeyed_ = std::make_unique<TIBQuery>("qryImagesKeyed", *dbPaxtor_, imagesKeyedSql());
    } catch (...) {
        (void)Release();
        throw;
    }
}

PictureStore::~PictureStore()
{
    (void)Release();
}

void PictureStore::Connect(const DatabaseLocation& where)
{
    dbPaxtor_->SetConnected(false);
    dbPaxtor_->SetDatabaseName(where.connectionString());
    dbPaxtor_->SetParams(credentialParams());
    dbPaxtor_->SetConnected(true);
}

bool PictureStore::Connected() const noexcept
{
    return dbPaxtor_ && dbPaxtor_->Connected();
}

std::string PictureStore::ServerVersion()
{
    return dbPaxtor_->ServerVersion();
}

PictureListing PictureStore::openListing(PicturePieces pieces, ListingRows rows)
{
    const bool keyed = rows == ListingRows::WithKeys;
    return PictureListing(*qryCount_, keyed ? *qryImagesKeyed_ : *qryImages_, *qrySeveralPictures_, pieces, keyed);
}

void PictureStore::readRecords(const std::string& name, const std::vector<std::string>& sql,
                               const std::function<void(const RecordRow&)>& eachRow, const RecordParams& params)
{
    std::unique_ptr<TIBQuery>& question = questions_[name];
    if (!question || question->SQL() != sql) {
        question = std::make_unique<TIBQuery>(name, *dbPaxtor_, sql);
        // Blobs (a trigger's source, a picture read back) in pieces of up to
        // 64 KB: the same bytes in fewer round trips.
        question->SetLargeBlobReads(true);
    }
    for (const auto& [parameter, value] : params)
        question->ParamByName(parameter).SetAsExactValue(value);
    struct Closing {
        TIBQuery& query;
        ~Closing() { query.Close(); }
    } closing{*question};
    const RecordRow row(*question);
    for (question->Open(); !question->Eof(); question->Next())
        eachRow(row);
}

void PictureStore::SetReadOnly(bool readOnly)
{
    IBTransaction1_->SetReadOnly(readOnly);
}

void PictureStore::Commit()
{
    IBTransaction1_->Commit();
}

void PictureStore::Rollback()
{
    if (IBTransaction1_->Active())
        IBTransaction1_->Rollback();
}

void PictureStore::UpdateImage(const PictureId& imageId, TStream& stream)
{
    qryUpdateImage_->ParamByName("IMAGEID").SetAsExactValue(imageId);
    qryUpdateImage_->ParamByName("IMAGE").LoadFromStream(stream);
    qryUpdateImage_->ExecSQL();
}

std::exception_ptr PictureStore::Release() noexcept
{
    questions_.clear();
    qryImagesKeyed_.reset();
    qrySeveralPictures_.reset();
    qryCount_.reset();
    qryUpdateImage_.reset();
    std::exception_ptr commitFailure;
    if (IBTransaction1_) {
        commitFailure = IBTransaction1_->EndAtRelease();
        IBTransaction1_.reset();
    }
    qryImages_.reset();
    dbPaxtor_.reset();
    return commitFailure;
}

} // namespace dwindle
