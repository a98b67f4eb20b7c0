// Text columns in the database's own character sets, read for people
// (AsUtf8String): the table of sets against the server's own list, every
// byte of every single-byte set against the server's own reading of it, and
// names in the multi-byte sets, fixed-width and blob forms included.

#include "db/CharacterSets.h"
#include "db/PictureStore.h"
#include "tools/TestDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace dwindle {
namespace {

using tools::ConnectedStore;
using tools::TestDatabase;

constexpr const char* kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// One database for every case: the statements select from rdb$database or
// run blocks, so they need no table of their own.
class CharacterSets : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hr = new TestDatabase(); }
    static void TearDownTestSuite()
    {
        delete hr;
        hr = nullptr;
    }
    CharacterSets() : c(*hr) {}

    TIBQuery& query(const std::string& sql)
    {
        queries.push_back(std::make_unique<TIBQuery>("qryCharset", *c.dbPaxtor(), std::vector<std::string>{sql}));
        return *queries.back();
    }

    static TestDatabase* hr;
    ConnectedStore c;
    std::vector<std::unique_ptr<TIBQuery>> queries;
};
TestDatabase* CharacterSets::hr = nullptr;

// The sets that are read by the rule for columns without a set of their own,
// not by a table: their bytes have no meaning that the server could tell.
const std::set<std::string> kReadLikeNone = {"NONE", "OCTETS", "ASCII", "NEXT"};

TEST_F(CharacterSets, TableMatchesTheServersOwnList)
{
    TIBQuery& q = query("select rdb$character_set_id as ID, trim(rdb$character_set_name) as NAME, "
                        "rdb$bytes_per_character as BPC from rdb$character_sets");
    int serverSets = 0;
    for (q.Open(); !q.Eof(); q.Next()) {
        ++serverSets;
        const int id = q.FieldByName("ID").AsInteger();
        const std::string name = q.FieldByName("NAME").AsString();
        const CharacterSet* set = findCharacterSet(id);
        ASSERT_NE(set, nullptr) << name << " (" << id << ") is not in the table";
        EXPECT_EQ(set->name, name) << id;
        EXPECT_EQ(set->bytesPerCharacter, q.FieldByName("BPC").AsInteger()) << name;
        EXPECT_EQ(set->decoder == nullptr, kReadLikeNone.count(name) == 1) << name;
    }
    int tableSets = 0;
    for (int id = 0; id < 256; ++id)
        tableSets += findCharacterSet(id) != nullptr;
    EXPECT_EQ(tableSets, serverSets) << "the table names a set that the server does not have";
}

// Bytes where glibc's table follows a newer edition of the standard than the
// server's (checked by hand against the published charts): ISO 8859-7:2003
// has quotation marks at A1 and A2 where the 1987 edition had modifier
// letters, ISO 8859-8:1999 has the macron at AF where the 1988 edition had
// the overline, and KOI8-U (RFC 2319) has box drawings at AE and BE where the
// server's table has Byelorussian short u.
struct Edition {
    const char* set;
    int byte;
    const char* reads;
};
constexpr Edition kNewerEditions[] = {
    {"ISO8859_7", 0xA1, "\u2018"}, {"ISO8859_7", 0xA2, "\u2019"}, {"ISO8859_8", 0xAF, "\u00AF"},
    {"KOI8U", 0xAE, "\u255D"},     {"KOI8U", 0xBE, "\u256C"},
};

const char* newerEdition(const std::string& set, int byte)
{
    for (const Edition& e : kNewerEditions)
        if (set == e.set && byte == e.byte)
            return e.reads;
    return nullptr;
}

// A C1 control (U+0080..U+009F) or a private-use character (U+E000..U+F8FF):
// the server's table gives these for bytes without a character (TIS620); they
// have nothing to show, so reading them as U+FFFD is as good.
bool nothingToShow(const std::string& utf8)
{
    if (utf8.size() == 2)
        return static_cast<unsigned char>(utf8[0]) == 0xC2 && static_cast<unsigned char>(utf8[1]) < 0xA0;
    if (utf8.size() == 3) {
        const unsigned code = (static_cast<unsigned char>(utf8[0]) & 0x0Fu) << 12 |
                              (static_cast<unsigned char>(utf8[1]) & 0x3Fu) << 6 |
                              (static_cast<unsigned char>(utf8[2]) & 0x3Fu);
        return code >= 0xE000 && code <= 0xF8FF;
    }
    return false;
}

// Every byte that stands alone as a character, in every set that has a
// table, read as a column of that set, against the server's own reading of
// the same byte as UTF-8. For the multi-byte sets these are their one-byte
// characters (SJIS_0208 reads 0x5C as the yen sign, for one).
TEST_F(CharacterSets, EveryOneByteCharacterReadsAsTheServerReadsIt)
{
    TIBQuery& sets = query("select trim(rdb$character_set_name) as NAME from rdb$character_sets");
    int checkedSets = 0;
    for (sets.Open(); !sets.Eof(); sets.Next()) {
        const std::string name = sets.FieldByName("NAME").AsString();
        if (kReadLikeNone.count(name))
            continue;
        ++checkedSets;
        // X is the byte as a value of the set, U the server's reading of it;
        // both NULL where the byte alone is no character of the set.
        TIBQuery& bytes =
            query("execute block returns (b integer, x varchar(1) character set " + name +
                  ", u varchar(1) character set utf8) as begin b = 1; while (b < 256) do begin "
                  "begin x = cast(ascii_char(b) as varchar(1) character set " +
                  name +
                  "); "
                  "u = cast(x as varchar(1) character set utf8); when any do begin x = null; u = null; end end "
                  "suspend; b = b + 1; end end");
        int mismatches = 0;
        for (bytes.Open(); !bytes.Eof(); bytes.Next()) {
            const int b = bytes.FieldByName("B").AsInteger();
            const TField& x = bytes.FieldByName("X");
            const std::string server = bytes.FieldByName("U").AsString();
            if (bytes.FieldByName("U").IsNull() || server == std::string(1, '\0'))
                continue; // no character in the server's table
            ASSERT_EQ(x.AsString(), std::string(1, static_cast<char>(b))) << name << ": the stored byte itself";
            const std::string ours = x.AsUtf8String();
            bool same = ours == server;
            if (const char* newer = newerEdition(name, b))
                same = ours == newer;
            else if (nothingToShow(server))
                same = same || ours == kReplacement;
            if (!same && ++mismatches <= 5) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02X", b);
                ADD_FAILURE() << name << " byte " << hex << ": server reads \"" << server << "\", we read \"" << ours
                              << "\"";
            }
        }
        EXPECT_EQ(mismatches, 0) << name;
    }
    EXPECT_GT(checkedSets, 0);
}

// A name that the server itself converts into a set: the column arrives in
// the set's bytes and must read as the name again, in every form a text
// column can take.
struct NameInSet {
    const char* set;
    const char* name;
    const char* collation; // appended to the column when not empty
};

void PrintTo(const NameInSet& c, std::ostream* os)
{
    *os << c.set << (*c.collation ? std::string(" ") + c.collation : std::string());
}

class NamesInSets : public CharacterSets, public ::testing::WithParamInterface<NameInSet> {};

TEST_P(NamesInSets, ReadAsTheServerWroteThem)
{
    const NameInSet& p = GetParam();
    const std::string literal = std::string("_utf8 '") + p.name + "'";
    const std::string collate = *p.collation ? std::string(" collate ") + p.collation : "";
    const std::string padded = std::string(p.name) + "   ";
    // Three blanks more than the name has characters: the width in characters.
    TIBQuery& width = query("select char_length(" + literal + ") + 3 as N from rdb$database");
    width.Open();
    const std::string n = width.FieldByName("N").AsString();
    TIBQuery& q =
        query("select cast(" + literal + " as varchar(60) character set " + p.set + ")" + collate + " as V, cast(" +
              literal + " as char(" + n + ") character set " + p.set + ")" + collate + " as C, cast(" + literal +
              " as blob sub_type 1 character set " + p.set + ") as B, octet_length(cast(" + literal + " as char(" + n +
              ") character set " + p.set + ")) as L from rdb$database");
    q.Open();
    EXPECT_EQ(q.FieldByName("V").AsUtf8String(), p.name);
    // A fixed-width column of n characters reads as n characters, however
    // many bytes of padding the set needed.
    EXPECT_EQ(q.FieldByName("C").AsUtf8String(), padded);
    // As stored, the fixed-width value is the name's bytes in the set and its
    // three blanks: as many bytes as the server counts in it, not the
    // client's buffer of n times the set's longest character.
    EXPECT_EQ(q.FieldByName("C").AsString(), q.FieldByName("V").AsString() + "   ");
    EXPECT_EQ(std::to_string(q.FieldByName("C").AsString().size()), q.FieldByName("L").AsString());
    EXPECT_EQ(q.FieldByName("B").AsUtf8String(), p.name);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, NamesInSets,
    ::testing::Values(NameInSet{"UTF8", "Łukasiewicz Zoë Müller 山田", ""}, NameInSet{"UNICODE_FSS", "Zoë 山田", ""},
                      NameInSet{"WIN1252", "Müller Zoë", ""}, NameInSet{"WIN1252", "Müller Zoë", "PXW_INTL"},
                      NameInSet{"ISO8859_1", "Müller Zoë", ""}, NameInSet{"WIN1250", "Łukasiewicz", "PXW_PLK"},
                      NameInSet{"ISO8859_2", "Łukasiewicz", ""}, NameInSet{"WIN1251", "Иванов", ""},
                      NameInSet{"KOI8R", "Иванов", ""}, NameInSet{"DOS866", "Иванов", ""},
                      NameInSet{"ISO8859_7", "Παπαδόπουλος", ""}, NameInSet{"SJIS_0208", "山田太郎", ""},
                      NameInSet{"EUCJ_0208", "山田太郎", ""}, NameInSet{"CP943C", "山田太郎", ""},
                      NameInSet{"KSC_5601", "김민준", ""}, NameInSet{"BIG_5", "陳大文", ""},
                      NameInSet{"GB_2312", "王小明", ""}, NameInSet{"GBK", "王小明", ""},
                      NameInSet{"GB18030", "王小明 Zoë Łukasiewicz", ""}),
    [](const ::testing::TestParamInfo<NameInSet>& p) {
        return std::string(p.param.set) + (*p.param.collation ? std::string("_") + p.param.collation : "");
    });

// Sets whose bytes mean nothing to the server: valid UTF-8 reads as UTF-8,
// anything else as Windows-1252.
struct RawBytes {
    const char* label;
    const char* set;
    const char* bytes;
    const char* reads;
};

void PrintTo(const RawBytes& c, std::ostream* os)
{
    *os << c.label;
}

class BytesWithoutASet : public CharacterSets, public ::testing::WithParamInterface<RawBytes> {};

TEST_P(BytesWithoutASet, ReadAsUtf8WhenValidOtherwiseAsWindows1252)
{
    const RawBytes& p = GetParam();
    TIBQuery& q =
        query(std::string("select cast('") + p.bytes + "' as varchar(20) character set " + p.set + ") as V, cast('" +
              p.bytes + "' as char(12) character set " + p.set + ") as C from rdb$database");
    q.Open();
    ASSERT_EQ(q.FieldByName("V").AsString(), p.bytes) << "the server keeps the bytes as they are";
    EXPECT_EQ(q.FieldByName("V").AsUtf8String(), p.reads);
    // Padded to 12 bytes, one character each (OCTETS pads with zero bytes,
    // which read as blanks), and the padding stays.
    EXPECT_EQ(q.FieldByName("C").AsUtf8String(), p.reads + std::string(12 - std::strlen(p.bytes), ' '));
}

INSTANTIATE_TEST_SUITE_P(Sets, BytesWithoutASet,
                         ::testing::Values(RawBytes{"NoneWindows", "NONE", "M\xFCller", "Müller"},
                                           RawBytes{"NoneUtf8", "NONE", "M\xC3\xBCller", "Müller"},
                                           RawBytes{"NoneUtf8ThenWindows", "NONE", "\xC3\xBC\xFC", "Ã¼ü"},
                                           RawBytes{"NoneEuroAndUndefined", "NONE", "\x80 \x81", "€ \uFFFD"},
                                           RawBytes{"NoneWindowsOnly", "NONE", "Zo\xEB \x8A", "Zoë Š"},
                                           RawBytes{"OctetsWindows", "OCTETS", "Zo\xEB", "Zoë"},
                                           RawBytes{"OctetsUtf8", "OCTETS", "\xC5\x81ukasiewicz", "Łukasiewicz"},
                                           RawBytes{"NextHasNoTable", "NEXT", "M\xFCller", "Müller"}),
                         [](const ::testing::TestParamInfo<RawBytes>& p) { return std::string(p.param.label); });

// Bytes that the server refuses to put into such a column (a database may
// still hold them, written by an older server or a careless tool), and other
// edges: never a failure, U+FFFD for what does not belong.
struct BadBytes {
    const char* label;
    int set;
    std::string bytes;
    std::string reads;
};

void PrintTo(const BadBytes& c, std::ostream* os)
{
    *os << c.label;
}

class BadBytesTable : public ::testing::TestWithParam<BadBytes> {};

TEST_P(BadBytesTable, ReadWithReplacementCharacters)
{
    EXPECT_EQ(decodeText(GetParam().set, GetParam().bytes), GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(
    Decode, BadBytesTable,
    ::testing::Values(BadBytes{"Utf8Latin1Byte", kCharsetUtf8, "M\xFCller", "M\uFFFDller"},
                      BadBytes{"Utf8Cut", kCharsetUtf8, "Zo\xC3", "Zo\uFFFD"},
                      BadBytes{"Utf8Overlong", kCharsetUtf8, "\xC0\xAF!", "\uFFFD\uFFFD!"},
                      BadBytes{"Utf8Surrogate", kCharsetUtf8, "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
                      BadBytes{"Utf8AboveUnicode", kCharsetUtf8, "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
                      BadBytes{"UnicodeFssStray", kCharsetUnicodeFss, "a\x80z", "a\uFFFDz"},
                      BadBytes{"ShiftJisCut", 5, "\x8E\x52\x93", "山\uFFFD"},
                      BadBytes{"ShiftJisBadTrail", 5, "\x81\x20x", "\uFFFD x"},
                      BadBytes{"Gb18030Cut", 69, "Zo\x81\x30\x8A", "Zo\uFFFD"},
                      // 0x80 alone is the euro sign (as Firebird 4 and Windows'
                      // code page 936 read it); after a lead byte it ends the
                      // two-byte character 0x8180, U+4E90.
                      BadBytes{"Gb18030Euro", 69, "\x80 5\x80", "€ 5€"},
                      BadBytes{"Gb18030EuroBeforeAPair", 69, "\x80\x81\x80", "€\u4E90"},
                      BadBytes{"Gb18030TrailIsNoEuro", 69, "a\x81\x80z", "a\u4E90z"},
                      BadBytes{"Win1252Undefined", 53, "a\x81z", "a\uFFFDz"},
                      BadBytes{"AsciiHighByte", 2, "M\xFCller", "Müller"},
                      BadBytes{"UnknownSet", 250, "M\xFCller", "Müller"}, BadBytes{"Empty", kCharsetUtf8, "", ""},
                      BadBytes{"EmbeddedZero", 53, std::string("a\0\xFC", 3), std::string("a\0\xC3\xBC", 4)}),
    [](const ::testing::TestParamInfo<BadBytes>& p) { return std::string(p.param.label); });

} // namespace
} // namespace dwindle
