// The run's reader of the listing against databases made as sites make them:
// a type column of every width in every character set that HR databases are
// made with reads as the value the server stores, its blanks up to the
// column's width and no more, held against the server's own count of the
// value's bytes and characters.

#include "db/PictureListing.h"
#include "core/Stream.h"
#include "tools/TestDatabase.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace dwindle {
namespace {

struct TypeColumnCase {
    const char* charset; // the database's default, and so the type column's
    const char* column;  // the type column's SQL type
    std::string reads;   // the listing's type for a row stored as 'JPG'
};

void PrintTo(const TypeColumnCase& c, std::ostream* os)
{
    *os << c.charset << " " << c.column;
}

class TypeColumns : public ::testing::TestWithParam<TypeColumnCase> {};

TEST_P(TypeColumns, ReadAsTheValueTheServerStores)
{
    const TypeColumnCase& c = GetParam();
    tools::TestSchema schema;
    schema.defaultCharset = c.charset;
    schema.typeColumn = c.column;
    tools::TestDatabase db(schema);
    db.addPortrait(1, "Al", "Adams", 1, Bytes(10, 1), "JPG");
    db.addPortrait(2, "Bo", "Brown", 2, Bytes(10, 2), "jpg");
    db.addEmployee(3);
    db.addPerson(3, "Cy", "Clark", 3);
    db.addImage(3, Bytes(10, 3), std::nullopt);

    // The server's own view of the stored value: its bytes and characters.
    const auto server = db.select("select octet_length(imagetype) as C0, char_length(imagetype) as C1 from images"
                                  " where imageid = 1");
    ASSERT_EQ(server.size(), 1u);
    EXPECT_EQ(server[0][0], std::to_string(c.reads.size())) << "the server's byte count of the value";
    EXPECT_EQ(server[0][1], std::to_string(c.reads.size())) << "the server's character count of the value";

    tools::ConnectedStore store(db);
    PictureListing listing = store.openListing();
    EXPECT_EQ(listing.count(), 3);
    ASSERT_FALSE(listing.atEnd());
    EXPECT_EQ(listing.type(), c.reads);
    EXPECT_EQ(listing.type().size(), c.reads.size());
    EXPECT_FALSE(listing.typeIsNull());
    listing.next();
    EXPECT_EQ(listing.type(), "jpg" + c.reads.substr(3));
    listing.next();
    EXPECT_EQ(listing.type(), "");
    EXPECT_TRUE(listing.typeIsNull());
    listing.next();
    EXPECT_TRUE(listing.atEnd());
}

// CHAR(3) holds "JPG" exactly; CHAR(4) pads it with one blank; VARCHAR(10)
// keeps it as written; in every set, whatever its bytes per character.
INSTANTIATE_TEST_SUITE_P(
    Sets, TypeColumns,
    ::testing::Values(TypeColumnCase{"UTF8", "char(3)", "JPG"}, TypeColumnCase{"UTF8", "char(4)", "JPG "},
                      TypeColumnCase{"UTF8", "varchar(10)", "JPG"}, TypeColumnCase{"WIN1252", "char(3)", "JPG"},
                      TypeColumnCase{"WIN1252", "char(4)", "JPG "}, TypeColumnCase{"WIN1252", "varchar(10)", "JPG"},
                      TypeColumnCase{"ISO8859_1", "char(3)", "JPG"}, TypeColumnCase{"ISO8859_1", "char(4)", "JPG "},
                      TypeColumnCase{"ISO8859_1", "varchar(10)", "JPG"}, TypeColumnCase{"NONE", "char(3)", "JPG"},
                      TypeColumnCase{"NONE", "char(4)", "JPG "}, TypeColumnCase{"NONE", "varchar(10)", "JPG"},
                      TypeColumnCase{"UNICODE_FSS", "char(3)", "JPG"}, TypeColumnCase{"UNICODE_FSS", "char(4)", "JPG "},
                      TypeColumnCase{"UNICODE_FSS", "varchar(10)", "JPG"}),
    [](const ::testing::TestParamInfo<TypeColumnCase>& p) {
        std::string column = p.param.column;
        for (char& ch : column)
            if (ch == '(' || ch == ')')
                ch = '_';
        return std::string(p.param.charset) + "_" + column;
    });

} // namespace
} // namespace dwindle
