/*
 * Creates, fills, reads and drops throw-away Firebird databases for tests. Each file name carries
 * this process's id, so the first construction in a process can remove files left by dead
 * processes. A database is created through DatabaseAdmin, empty or with the HR tables, or restored
 * from a gbak backup of another database. Writes go through one lazily opened SYSDBA Writer whose
 * transaction is committed after each add while autoCommit_ is on. Reads open a separate SYSDBA
 * connection and see committed rows only, and the destructor closes the writer before dropping the
 * file.
 */
#include "TestDatabase.h"

#include "DatabaseAdmin.h"
#include "HrSchema.h"
#include "core/Exceptions.h"
#include "core/Stream.h"
#include "db/IBDatabase.h"
#include "db/IBQuery.h"
#include "db/IBTransaction.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace dwindle::tools {

namespace {

// Test databases left by a test process that died before dropping them
// (crashed or killed): their process is gone, so nobody uses them.
void sweepLeftovers() noexcept
{
    const std::string& dir = testServer().localDataDir;
    if (dir.empty())
        return; // the server's files are out of sight
    std::error_code ec;
    // The error_code overloads keep an unreadable folder or a failed remove from throwing, which
    // in a noexcept function would end in std::terminate.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        int pid = 0;
        // Only names built like uniquePath's count: "dwindle-test-4711-3-0a1b2c3d.fdb" gives pid
        // 4711, while other names or a pid of 0 are passed by.
        if (std::sscanf(name.c_str(), "dwindle-test-%d-", &pid) != 1 || pid <= 0)
            continue;
        // Signal 0 sends nothing. Only ESRCH proves the pid is gone; EPERM means a process with
        // that pid exists under another user.
        if (kill(pid, 0) == 0 || errno != ESRCH)
            continue; // still running (or not ours to judge)
        std::filesystem::remove(entry.path(), ec);
    }
}

std::string uniquePath(const std::string& suffix = {})
{
    // The counter keeps names within one process apart even if the random device repeats, and the
    // random part keeps a reused pid from meeting an older file.
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    char name[160];
    // In the folder where the server's own user may create and write files.
    std::snprintf(name, sizeof name, "%s/dwindle-test-%d-%u-%08x", testServer().dataDir.c_str(),
                  static_cast<int>(getpid()), ++counter, static_cast<unsigned>(device()));
    // For example, dataDir "/data", pid 4711, counter 3, random 0x0a1b2c3d and suffix "-x" give
    // "/data/dwindle-test-4711-3-0a1b2c3d-x.fdb".
    return name + suffix + ".fdb";
}

// A separate SYSDBA connection that sees committed data only; released in
// reverse: statement, transaction, connection.
struct SysdbaReader {
    SysdbaReader(const std::string& connectionString, const std::string& sql)
    {
        db.SetDatabaseName(connectionString);
        db.SetParams({"user_name=SYSDBA", "password=" + readSysdbaPassword()});
        db.SetConnected(true);
        query = std::make_unique<TIBQuery>("qryTestReader", db, std::vector<std::string>{sql});
    }

    // The declaration order gives the release order: members are destroyed in reverse, so query
    // goes before tr and tr before db, and db exists before tr is bound to it.
    TIBDatabase db{"dbTestReader"};
    TIBTransaction tr{db, "trTestReader"};
    std::unique_ptr<TIBQuery> query;
};

} // namespace

// The rows are written as SYSDBA; each add commits at once unless told otherwise.
struct TestDatabase::Writer : HrInserts {
    using HrInserts::HrInserts;
};

namespace {

TestSchema schemaOf(ImageTypeColumn typeColumn, const std::string& nameCharset, int dialect)
{
    TestSchema schema;
    // Any value other than Char4 gives varchar(10); the schema's other fields keep their defaults.
    schema.typeColumn = typeColumn == ImageTypeColumn::Char4 ? "char(4)" : "varchar(10)";
    schema.nameCharset = nameCharset;
    schema.dialect = dialect;
    return schema;
}

} // namespace

TestDatabase::TestDatabase(ImageTypeColumn typeColumn, const std::string& nameCharset, int dialect)
    : TestDatabase(schemaOf(typeColumn, nameCharset, dialect))
{
}

TestDatabase::TestDatabase(const TestSchema& schema) : path_(uniquePath(schema.fileSuffix))
{
    // A function-local static runs sweepLeftovers only once per process, on the first
    // construction, and its initialisation is thread-safe.
    static const bool swept = (sweepLeftovers(), true);
    (void)swept;
    DatabaseAdmin admin(connectionString());
    admin.create(0, schema.dialect, schema.defaultCharset);
    // No key on the picture id: a case may store whatever ids it needs.
    if (schema.hrTables)
        createHrSchema(admin, schema.typeColumn, false, schema.nameCharset);
}

namespace {

// Runs one of Firebird's own programs (gbak) and waits for it; raises
// std::runtime_error with what it printed when it fails.
void runFirebirdTool(const std::vector<std::string>& args)
{
    int output[2];
    if (pipe(output) != 0)
        throw std::runtime_error("cannot start " + args.front());
    // The pointers refer to args' strings, which outlive execvp; the trailing nullptr ends the
    // list as execvp requires.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot start " + args.front());
    if (pid == 0) {
        // Both stdout and stderr go to the pipe, so the parent collects every message; the
        // duplicated pipe ends are then closed in the child.
        dup2(output[1], 1);
        dup2(output[1], 2);
        close(output[0]);
        close(output[1]);
        // execvp searches PATH for the tool. If it fails, _exit(127) leaves without running atexit
        // handlers or flushing the stdio buffers copied from the parent.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent must close its write end, or read would never see end of file after the child
    // exits.
    close(output[1]);
    std::string printed;
    char buffer[4096];
    // Reads until 0, which arrives once every write end is closed. EINTR retries; other errors
    // stop reading, but the child is still waited for.
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        printed.append(buffer, static_cast<std::size_t>(n));
    }
    close(output[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal or a nonzero exit raises, e.g. "gbak -b failed: " plus the tool's output;
    // args.at(1) needs at least two arguments.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args.front() + " " + args.at(1) + " failed: " + printed);
}

} // namespace

TestDatabase::TestDatabase(BackupOf backup) : path_(uniquePath())
{
    // The backup file sits in a temporary folder that is removed, with it, when dir goes out of
    // scope after the restore.
    const TempDir dir;
    const std::string file = dir.file("copy.fbk");
    const std::string password = readSysdbaPassword();
    runFirebirdTool({"gbak", "-b", "-user", "SYSDBA", "-password", password, backup.source.connectionString(), file});
    runFirebirdTool({"gbak", "-c", "-user", "SYSDBA", "-password", password, file, connectionString()});
}

TestDatabase::~TestDatabase()
{
    try {
        // The writer's attachment is closed first, since Firebird refuses to drop a database that
        // is still attached. Failures are only reported, so the destructor never throws.
        writer_.reset();
        DatabaseAdmin admin(connectionString());
        admin.drop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "test database %s not dropped: %s\n", path_.c_str(), e.what());
    }
}

TestDatabase::Writer& TestDatabase::writer()
{
    // Opened on first use, so a database that is only read never holds a writer attachment.
    if (!writer_)
        writer_ = std::make_unique<Writer>(connectionString());
    return *writer_;
}

void TestDatabase::setAutoCommit(bool on)
{
    autoCommit_ = on;
    // Turning autocommit back on commits whatever was added while it was off.
    if (on)
        commit();
}

void TestDatabase::commit()
{
    // Does nothing when no writer exists or its transaction is not active.
    if (writer_ && writer_->tr.Active())
        writer_->tr.Commit();
}

void TestDatabase::addEmployee(std::int32_t employeeId)
{
    writer().insertEmployee(employeeId);
    if (autoCommit_)
        commit();
}

void TestDatabase::addPerson(std::int32_t employeeId, const std::string& firstName, const std::string& lastName,
                             std::optional<std::int32_t> imageId)
{
    writer().insertPerson(employeeId, firstName, lastName, imageId);
    if (autoCommit_)
        commit();
}

void TestDatabase::addImage(std::int32_t imageId, const std::optional<Bytes>& image,
                            const std::optional<std::string>& imageType)
{
    writer().insertImage(imageId, image, imageType);
    if (autoCommit_)
        commit();
}

void TestDatabase::addImageKeyed(const std::string& imageIdLiteral, const Bytes& image, const std::string& imageType)
{
    Writer& w = writer();
    // imageIdLiteral goes into the SQL text as it stands, so a case can store ids that no int32
    // parameter could carry; the image and the type still go through parameters.
    TIBQuery insert(
        "qryAddImageKeyed", w.db,
        {"insert into images (imageid, image, imagetype) values (" + imageIdLiteral + ", :IMAGE, :IMAGETYPE)"});
    TMemoryStream stream;
    fillStream(stream, image);
    insert.ParamByName("IMAGE").LoadFromStream(stream);
    insert.ParamByName("IMAGETYPE").SetAsString(imageType);
    insert.ExecSQL();
    if (autoCommit_)
        commit();
}

void TestDatabase::addPortrait(std::int32_t employeeId, const std::string& firstName, const std::string& lastName,
                               std::int32_t imageId, const Bytes& image, const std::string& imageType)
{
    // The three inserts run with autoCommit_ off, so they are committed together at the end. On an
    // exception the flag is restored and none of the three is committed here.
    const bool wasAuto = autoCommit_;
    autoCommit_ = false;
    try {
        addEmployee(employeeId);
        addPerson(employeeId, firstName, lastName, imageId);
        addImage(imageId, image, imageType);
    } catch (...) {
        autoCommit_ = wasAuto;
        throw;
    }
    autoCommit_ = wasAuto;
    if (autoCommit_)
        commit();
}

void TestDatabase::execute(const std::string& sql)
{
    // Pending writes are committed first, so the separate admin attachment works on committed
    // data.
    commit();
    DatabaseAdmin admin(connectionString());
    admin.attach();
    admin.execute(sql);
}

std::vector<std::vector<std::string>> TestDatabase::select(const std::string& sql) const
{
    SysdbaReader reader(connectionString(), sql);
    TIBQuery& query = *reader.query;
    std::vector<std::vector<std::string>> rows;
    for (query.Open(); !query.Eof(); query.Next()) {
        std::vector<std::string> row;
        // Columns must be named C0, C1, ... in the SQL (e.g. "select x as C0, y as C1 from t").
        // The first missing name ends the row, so a query without C0 gives empty rows.
        for (int column = 0;; ++column) {
            const std::string name = "C" + std::to_string(column);
            TField* field = nullptr;
            try {
                field = &query.FieldByName(name);
            } catch (const EDatabaseError&) {
                break;
            }
            row.push_back(field->AsString());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<Bytes> TestDatabase::committedImage(std::int32_t imageId) const
{
    // Throws when no row has the id, returns nullopt when the row's image is null, and otherwise
    // returns the blob's bytes.
    SysdbaReader reader(connectionString(), "select image from images where imageid = :IMAGEID");
    TIBQuery& read = *reader.query;
    read.ParamByName("IMAGEID").SetAsInteger(imageId);
    read.Open();
    if (read.Eof())
        throw std::runtime_error("no picture with id " + std::to_string(imageId));
    TField& field = read.FieldByName("IMAGE");
    if (field.IsNull())
        return std::nullopt;
    TMemoryStream stream;
    field.SaveToStream(stream);
    return Bytes(stream.Memory(), stream.Memory() + stream.Size());
}

std::string TestDatabase::selectAsSysdba(const std::string& sql, const std::string& column) const
{
    SysdbaReader reader(connectionString(), sql);
    reader.query->Open();
    // Only the first row's column is read.
    if (reader.query->Eof())
        throw std::runtime_error("no row for: " + sql);
    return reader.query->FieldByName(column).AsString();
}

void TestDatabase::killOtherAttachments()
{
    // This object's own writer is closed first, then DatabaseAdmin closes the other attachments;
    // the next add reopens a writer.
    writer_.reset();
    DatabaseAdmin admin(connectionString());
    admin.closeOtherAttachments();
}

void TestDatabase::writeSettings(const std::string& dir) const
{
    tools::writeSettings(dir, testServer().address, path_);
}

void writeSettings(const std::string& dir, const std::string& serverName, const std::string& path)
{
    std::ofstream file(dir + "/paxtor.ini", std::ios::binary | std::ios::trunc);
    file << "[PAXTOR]\nSERVER=" << serverName << "\nPATH=" << path << "\n";
    if (!file.flush())
        throw std::runtime_error("cannot write " + dir + "/paxtor.ini");
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "dwindle-XXXXXX").string();
    // mkdtemp replaces XXXXXX in place and creates the folder with owner-only rights, so the
    // string must be writable; data() of a non-const string is writable.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Errors are ignored so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Bytes randomBytes(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    // Xorshift with shifts 13, 7 and 17, and bits 24 to 31 of each state make a byte. The seed is
    // 32 bits wide and only touches the constant's low half, so the state is never zero and never
    // sticks. The same seed always gives the same bytes.
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

ConnectedStore::ConnectedStore(const std::string& serverName, const std::string& path)
    : PictureStore(defaultClientLibrary())
{
    Connect(DatabaseLocation{serverName, path});
}

void fillStream(TMemoryStream& stream, const Bytes& bytes)
{
    // Clearing first leaves an empty stream for empty input instead of old content; WriteBuffer is
    // skipped there, since data() of an empty vector may be null.
    stream.Clear();
    if (!bytes.empty())
        stream.WriteBuffer(bytes.data(), bytes.size());
}

Bytes bytesOf(const TMemoryStream& stream)
{
    // Copies Size() bytes from the start of the stream's memory, whatever its current position.
    return Bytes(stream.Memory(), stream.Memory() + stream.Size());
}

} // namespace dwindle::tools
