#pragma once
// The picture store as the window uses it: the connection dbPaxtor, its one
// transaction IBTransaction1 and the fixed statements, made in the window's
// order (connection, listing, transaction, update, count), then the question
// that keeps a run from writing over other pictures (qrySeveralPictures), and
// released in reverse, so that the transaction is ended (committed) while the
// connection is still open. Connect's work on the database and UpdateImage
// live here; the window, its tests and the benchmarks all use this one object.

#include "BlobPieces.h"
#include "DatabaseLocation.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "IBTransaction.h"
#include "PictureListing.h"
#include "RecordRow.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dwindle {

class TStream;

// The program's fixed credentials: the settings file holds none.
inline constexpr const char* kUserName = "photokeeper";
inline constexpr const char* kPassword = "kd370";

// The connection's parameter lines for those credentials, as Connect sets them.
inline std::vector<std::string> credentialParams()
{
    return {std::string("user_name=") + kUserName, std::string("password=") + kPassword};
}

// A column that the three statements use, as the server names it (their
// SQL, in PictureStore.cpp, writes the names unquoted, so in upper case).
struct StoreColumn {
    const char* table;
    const char* column;
};
// What the count and the listing read: every column they name, table by
// table in the order of their joins.
inline constexpr StoreColumn kStoreReads[] = {
    {"EMPLOYEES", "EMPLOYEEID"}, {"PERSONS", "EMPLOYEEID"}, {"PERSONS", "FIRSTNAME"}, {"PERSONS", "LASTNAME"},
    {"PERSONS", "IMAGEID"},      {"IMAGES", "IMAGEID"},     {"IMAGES", "IMAGE"},      {"IMAGES", "IMAGETYPE"},
};
// What the update writes.
inline constexpr StoreColumn kStoreWrites = {"IMAGES", "IMAGE"};

class PictureStore {
public:
    // Creates the components. Creating the connection loads the client library
    // named clientLibrary (EIBClientError or EOSError when that fails);
    // nothing connects yet. The transaction waits at most lockTimeoutSeconds
    // on a row that another user holds; the program keeps the default.
    explicit PictureStore(const std::string& clientLibrary, int lockTimeoutSeconds = kLockTimeoutSeconds);
    // Releases what Release() has not released yet, reporting nothing.
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    // Connect's work on the database, in this order: a connection left open by
    // an earlier Connect whose dialect inquiry failed is closed; the database
    // name becomes server, ":" and path, used as given (nothing trimmed or
    // checked); the fixed credentials are set; the connection opens and its
    // SQL dialect is settled. A failure leaves the connection closed, except
    // after a failed dialect inquiry.
    void Connect(const DatabaseLocation& where);
    // Whether the connection is open.
    bool Connected() const noexcept;
    // The server's version as it names itself ("LI-V3.0.11.33637 Firebird
    // 3.0"): one round trip.
    std::string ServerVersion();

    // The picture listing as a run reads it, executed anew in the open
    // transaction (started when it is not active; PictureListing.h).
    PictureListing openListing(PicturePieces pieces = PicturePieces::Window, ListingRows rows = ListingRows::AsRun);

    // A fixed question beside the run (the server's records that
    // dwindle-check weighs, a rehearsal's read-back), asked in the open
    // transaction (started when it is not active): every row of its answer
    // handed to eachRow in turn. A question is prepared once per transaction
    // under its name and asked again by it; its SQL is the caller's fixed
    // text. Failures of the server leave the call.
    void readRecords(const std::string& name, const std::vector<std::string>& sql,
                     const std::function<void(const RecordRow&)>& eachRow, const RecordParams& params = {});

    // The transaction: read-only (set before it starts: no row is locked
    // and nothing can be written whatever the user's rights), and its end by
    // a commit or a rollback, of which the program itself makes neither: its
    // transaction ends at Release(). Rollback() does nothing when no
    // transaction is active.
    void SetReadOnly(bool readOnly);
    void Commit();
    void Rollback();

    // Writes the stream's whole content, from its first byte whatever its
    // position, as the picture of every row whose IMAGEID is imageId, in the
    // open transaction (started when it is not active); the stream is left at
    // its end and stays the caller's. An id that matches no row changes
    // nothing and reports nothing. The id is bound as it is: a run's, as the
    // listing read it, of the column's own type, so that the update finds the
    // row that the listing read ('01' stays '01'); a typed number as a
    // 32-bit INTEGER, which the server converts to the column's type.
    void UpdateImage(const PictureId& imageId, TStream& stream);
    void UpdateImage(std::int32_t imageId, TStream& stream) { UpdateImage(PictureId::integer(imageId), stream); }

    // What the program's end does: releases the components in reverse
    // creation order. Releasing the active transaction closes the listing and
    // commits; when the commit fails the transaction is rolled back and the
    // commit's failure is returned (null otherwise). The connection closes
    // last. Safe to call more than once.
    std::exception_ptr Release() noexcept;

protected:
    // The components, owned by the store and named as on the window: its
    // callers use the operations above; the store's own tests reach them
    // (tools/TestDatabase.h: ConnectedStore, and PictureStoreTestAccess for
    // the window's store). Each stays valid until Release() or the store's
    // end.
    friend struct PictureStoreTestAccess;
    TIBDatabase* dbPaxtor() const noexcept { return dbPaxtor_.get(); }
    TIBQuery* qryImages() const noexcept { return qryImages_.get(); }
    TIBTransaction* IBTransaction1() const noexcept { return IBTransaction1_.get(); }
    TIBQuery* qryUpdateImage() const noexcept { return qryUpdateImage_.get(); }
    TIBQuery* qryCount() const noexcept { return qryCount_.get(); }
    TIBQuery* qrySeveralPictures() const noexcept { return qrySeveralPictures_.get(); }
    TIBQuery* qryImagesKeyed() const noexcept { return qryImagesKeyed_.get(); }

private:
    std::unique_ptr<TIBDatabase> dbPaxtor_;
    std::unique_ptr<TIBQuery> qryImages_;
    std::unique_ptr<TIBTransaction> IBTransaction1_;
    std::unique_ptr<TIBQuery> qryUpdateImage_;
    std::unique_ptr<TIBQuery> qryCount_;
    std::unique_ptr<TIBQuery> qrySeveralPictures_;
    std::unique_ptr<TIBQuery> qryImagesKeyed_;
    std::map<std::string, std::unique_ptr<TIBQuery>> questions_; // readRecords', by name
};

} // namespace dwindle
