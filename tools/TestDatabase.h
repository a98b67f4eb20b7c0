#pragma once
// Fresh HR databases on the local Firebird server for tests and benchmarks.
// Each TestDatabase creates a database of its own, uniquely named, with the
// HR schema and the grants the program needs, and drops it when it goes.
// Rows are written as SYSDBA and committed at once (or in bulk, see
// setAutoCommit), so the program's own connection sees them when it starts
// its transaction.

#include "HrSchema.h"
#include "TestServer.h"
#include "core/Stream.h"
#include "db/PictureStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dwindle {

// The components of a store that the tests did not make themselves (the
// window's), for the tests that look at them.
struct PictureStoreTestAccess {
    static TIBDatabase* dbPaxtor(const PictureStore& store) noexcept { return store.dbPaxtor(); }
    static TIBQuery* qryImages(const PictureStore& store) noexcept { return store.qryImages(); }
    static TIBQuery* qryCount(const PictureStore& store) noexcept { return store.qryCount(); }
};

} // namespace dwindle

namespace dwindle::tools {

// The column type of images.imagetype.
enum class ImageTypeColumn {
    Varchar10, // varchar(10): "JPG" reads as "JPG"
    Char4,     // char(4): "JPG" reads as "JPG " (padded)
};

// A test database as a site might have made it by hand.
struct TestSchema {
    std::string typeColumn = "varchar(10)"; // the SQL type of images.imagetype ("char(3)", ...)
    std::string defaultCharset;             // the database's default character set; empty: NONE
    std::string nameCharset;                // of persons' names; empty: the database's default
    int dialect = 3;
    bool hrTables = true;   // false: an empty database, the test makes its own tables
    std::string fileSuffix; // put before ".fdb" in the file's name (" Größe": letters beyond ASCII, a blank)
};

class TestDatabase;

// A copy of a database as a site makes one before a run: gbak's backup of
// what is committed in it, as SYSDBA, restored with gbak -c into a database
// of its own (Firebird's own tools; the copy keeps the source's rights).
struct BackupOf {
    const TestDatabase& source;
};

class TestDatabase {
public:
    // nameCharset: the character set of persons.firstname and lastname as SQL
    // names it ("UTF8", "WIN1252", "ISO8859_1", "NONE"); empty: the
    // database's default, NONE.
    // dialect: the database's SQL dialect (1 or 3).
    explicit TestDatabase(ImageTypeColumn typeColumn = ImageTypeColumn::Varchar10, const std::string& nameCharset = {},
                          int dialect = 3);
    explicit TestDatabase(const TestSchema& schema);
    // The copy (BackupOf), dropped as any test database is. Raises
    // std::runtime_error with gbak's output when gbak fails.
    explicit TestDatabase(BackupOf backup);
    ~TestDatabase(); // ends every attachment to it, then drops it; reports nothing
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The database file's path on the server, and "<server>:<path>".
    const std::string& path() const noexcept { return path_; }
    std::string connectionString() const { return testServer().connectionString(path_); }
    DatabaseLocation location() const { return DatabaseLocation{testServer().address, path_}; }

    // Rows. A missing (nullopt) value is stored as NULL. Names are stored as
    // the bytes given, unchanged, whatever the names' character set: the
    // writer's connection has none, so the server takes them as they are.
    void addEmployee(std::int32_t employeeId);
    void addPerson(std::int32_t employeeId, const std::string& firstName, const std::string& lastName,
                   std::optional<std::int32_t> imageId);
    void addImage(std::int32_t imageId, const std::optional<Bytes>& image, const std::optional<std::string>& imageType);
    // A picture under an id of the column's own type, written as SQL writes
    // it ("'01'", "4294967297"), for tables whose IMAGEID is no integer.
    void addImageKeyed(const std::string& imageIdLiteral, const Bytes& image, const std::string& imageType = "JPG");
    // Employee, person and picture in one go.
    void addPortrait(std::int32_t employeeId, const std::string& firstName, const std::string& lastName,
                     std::int32_t imageId, const Bytes& image, const std::string& imageType = "JPG");
    // Any statement, as SYSDBA, committed at once.
    void execute(const std::string& sql);

    // true (the default): every add is committed at once. false: adds gather
    // in one transaction until commit() (much faster for thousands of rows).
    void setAutoCommit(bool on);
    void commit();

    // The picture's bytes as a separate connection sees them now (committed
    // data only); nullopt for a NULL picture. Throws when no row has that id.
    std::optional<Bytes> committedImage(std::int32_t imageId) const;
    // A column of the first row of a select, run as SYSDBA on a separate
    // connection, as the bytes the server sends. Throws when there is no row.
    std::string selectAsSysdba(const std::string& sql, const std::string& column) const;

    // Every row of a select run as SYSDBA on a connection of its own, each
    // column as text (NULL as empty text). The select names its columns C0,
    // C1, ... in order ("select trim(mon$user) as C0, ...").
    std::vector<std::vector<std::string>> select(const std::string& sql) const;

    // Ends every other attachment to this database: the next call on each
    // fails as on a lost connection.
    void killOtherAttachments();

    // Writes "paxtor.ini" into dir, naming this database.
    void writeSettings(const std::string& dir) const;

private:
    struct Writer;
    Writer& writer();

    std::string path_;
    bool autoCommit_ = true;
    std::unique_ptr<Writer> writer_;
};

// Writes dir/paxtor.ini with a [PAXTOR] section holding SERVER and PATH.
void writeSettings(const std::string& dir, const std::string& server, const std::string& path);

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const noexcept { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// size pseudo-random bytes, the same for the same seed.
Bytes randomBytes(std::size_t size, std::uint32_t seed = 1);

// The program's own picture store (the window's), connected the way Connect
// connects: a server, a path and the fixed credentials.
class ConnectedStore : public PictureStore {
public:
    ConnectedStore(const std::string& serverName, const std::string& path);
    explicit ConnectedStore(const TestDatabase& db) : ConnectedStore(testServer().address, db.path()) {}

    // The store's components, for the tests of the store itself and of what
    // it holds.
    using PictureStore::dbPaxtor;
    using PictureStore::IBTransaction1;
    using PictureStore::qryCount;
    using PictureStore::qryImages;
    using PictureStore::qryImagesKeyed;
    using PictureStore::qrySeveralPictures;
    using PictureStore::qryUpdateImage;
};

// The stream's content replaced by bytes; and the stream's whole content.
void fillStream(TMemoryStream& stream, const Bytes& bytes);
Bytes bytesOf(const TMemoryStream& stream);

} // namespace dwindle::tools
