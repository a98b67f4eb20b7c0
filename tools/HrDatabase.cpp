// Creating and filling HR databases through the program's own database layer.
#include "HrDatabase.h"

#include "DatabaseAdmin.h"
#include "HrSchema.h"
#include "Portrait.h"
#include "core/Stream.h"

#include <array>

namespace dwindle::tools {

// Creates the empty database first and the schema second. When the schema step fails for any
// reason, the database is dropped again and the schema's exception is rethrown. The caller then
// sees the first error and can retry with the same connection string.
void createHrDatabase(const std::string& connectionString, const std::string& typeColumn)
{
    DatabaseAdmin admin(connectionString);
    admin.create();
    try {
        createHrSchema(admin, typeColumn);
    } catch (...) {
        // No half-made database stays behind.
        try {
            // A failing drop is swallowed so that the rethrow below reports the schema error, not
            // the drop error.
            admin.drop();
        } catch (...) {
        }
        throw;
    }
}

void dropHrDatabase(const std::string& connectionString)
{
    DatabaseAdmin admin(connectionString);
    admin.drop();
}

// The SYSDBA statements; the transaction is rolled back unless committed.
struct HrWriter::Impl : HrInserts {
    using HrInserts::HrInserts;
    // Runs when the writer is destroyed and rolls back every row added since the last commit().
    // Errors are swallowed, because an exception leaving a destructor would end the program.
    ~Impl()
    {
        try {
            if (tr.Active())
                tr.Rollback();
        } catch (...) {
        }
    }
};

// The Impl constructor (HrInserts) attaches as SYSDBA at once, so a wrong connection string or
// password fails here, before any add().
HrWriter::HrWriter(const std::string& connectionString) : impl_(std::make_unique<Impl>(connectionString)) {}
HrWriter::~HrWriter() = default;

void HrWriter::add(const PictureRow& row)
{
    // Pre-incremented, so the first row gets 1. One number serves as employee id, image id and the
    // person's imageid, which is what links the three rows: the third add() writes employee 3,
    // person (3, first, last, 3) and image 3.
    const std::int32_t id = ++count_;
    impl_->insertEmployee(id);
    impl_->insertPerson(id, row.firstName, row.lastName, id);
    impl_->insertImage(id, row.bytes, row.type);
}

// Commits only an active transaction; when none is active the call does nothing.
void HrWriter::commit()
{
    if (impl_->tr.Active())
        impl_->tr.Commit();
}

namespace {

// Thirty first names and forty last names. An index picks from each list by modulo, so names
// repeat within a large set.
constexpr std::array kFirstNames{"Anna",  "Ben",    "Clara", "David",  "Elena", "Farid",  "Grace",  "Hugo",
                                 "Ines",  "Jonas",  "Karin", "Liam",   "Maya",  "Noah",   "Olivia", "Pavel",
                                 "Quinn", "Rosa",   "Samir", "Tessa",  "Uma",   "Victor", "Wendy",  "Xavier",
                                 "Yara",  "Zoltan", "Amir",  "Bianca", "Chen",  "Dana"};
constexpr std::array kLastNames{
    "Abbott",   "Baker",  "Castillo", "Dubois",   "Eriksen", "Fischer",   "Garcia",   "Hansen", "Ibrahim", "Jansen",
    "Kowalski", "Larsen", "Moreau",   "Nakamura", "Okafor",  "Petrov",    "Quintero", "Rossi",  "Schmidt", "Tanaka",
    "Ueda",     "Varga",  "Weber",    "Xu",       "Yilmaz",  "Zhang",     "Andersen", "Bauer",  "Costa",   "Dahl",
    "Evans",    "Foster", "Gomez",    "Horvat",   "Ivanova", "Jovanovic", "Keller",   "Lopez",  "Meyer",   "Novak"};

} // namespace

std::string firstNameFor(std::uint64_t setSeed, int index)
{
    // The same setSeed and index always give the same name. The first-name and last-name seeds use
    // different multipliers and offsets, so the two picks for one index come from unrelated
    // streams.
    SeedRandom r(setSeed * 31 + static_cast<std::uint64_t>(index) * 7919 + 1);
    return kFirstNames[r.next() % kFirstNames.size()];
}

std::string lastNameFor(std::uint64_t setSeed, int index)
{
    SeedRandom r(setSeed * 37 + static_cast<std::uint64_t>(index) * 104729 + 2);
    return kLastNames[r.next() % kLastNames.size()];
}

Bytes bitmapFile(int width, int height, std::uint64_t seed)
{
    SeedRandom r(seed);
    // Each BMP row is padded to a multiple of four bytes: width 37 gives 111 bytes, rounded up to
    // 112, and width 120 gives 360 as it is. For 120 x 160 the file is 54 + 360 * 160 = 57654
    // bytes.
    const std::uint32_t rowSize = static_cast<std::uint32_t>((width * 3 + 3) & ~3);
    const std::uint32_t pixels = rowSize * static_cast<std::uint32_t>(height);
    const std::uint32_t fileSize = 54 + pixels;
    Bytes b(fileSize, 0);
    // BMP header fields are little-endian; put32 writes the low half first.
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, fileSize);
    // 54 is the 14-byte file header plus the 40-byte info header. Fields not written here,
    // compression among them, keep the zero the vector was filled with.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, pixels);
    // A positive height means bottom-up rows, so y = 0 is the picture's bottom line. Values climb
    // along the diagonal by (x + y) / 4, each channel with its own 0..8 noise draw. Row padding
    // bytes stay zero.
    const std::uint8_t base = static_cast<std::uint8_t>(r.between(60, 200));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                b[54 + y * rowSize + x * 3 + c] = static_cast<std::uint8_t>(base + (x + y) / 4 + r.between(0, 8));
    return b;
}

// Returns count + 6 rows: the generated ones, which keep PictureRow's default "JPG" type, then six
// fixed rows in a fixed order.
std::vector<PictureRow> demoRows(int count, std::uint64_t setSeed)
{
    std::vector<PictureRow> rows;
    for (int i = 0; i < count; ++i) {
        PictureRow row;
        row.firstName = firstNameFor(setSeed, i);
        row.lastName = lastNameFor(setSeed, i);
        row.bytes = makePortrait(portraitSpec(setSeed, i));
        rows.push_back(std::move(row));
    }
    // The special rows start from recipe index count, one past the generated rows. Its seed is
    // bumped between pictures so that no two special portraits are the same.
    PortraitRecipe special = portraitSpec(setSeed, count);
    special.width = 480;
    special.height = 640;
    special.progressive = true;
    rows.push_back({"Petra", "Progressiva", "JPG", makePortrait(special)});
    special.progressive = false;
    special.gray = true;
    special.seed += 1;
    rows.push_back({"Gregor", "Grau", "JPG", makePortrait(special)});
    // Passed over by a run: the type is not exactly "JPG".
    special.gray = false;
    special.seed += 1;
    rows.push_back({"Lena", "Lowercase", "jpg", makePortrait(special)});
    rows.push_back({"Bernd", "Bitmap", "BMP", bitmapFile(120, 160, setSeed + 5)});
    special.seed += 1;
    rows.push_back({"Nora", "Nulltyp", std::nullopt, makePortrait(special)});
    // Late in name order, only the "Y" and "Z" names after it: a picture
    // stored as JPG that is really a bitmap.
    rows.push_back({"Walter", kBrokenRowLastName, "JPG", bitmapFile(120, 160, setSeed + 6)});
    return rows;
}

} // namespace dwindle::tools
