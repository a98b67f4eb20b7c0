// The desk's code page: the Windows ANSI code page of a locale, the locale
// that the C library takes from the environment, names in columns without a
// character set of their own read in the desk's page, and a Russian desk's
// names read through the run's own listing on the real server.

#include "db/DeskCodePage.h"
#include "db/CharacterSets.h"
#include "db/PictureListing.h"
#include "tools/TestDatabase.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace dwindle {
namespace {

// The desk's code page set for one test and put back after it.
class DeskFor {
public:
    explicit DeskFor(int codePage) : saved_(deskCodePage()) { setDeskCodePage(codePage); }
    ~DeskFor() { setDeskCodePage(saved_); }
    DeskFor(const DeskFor&) = delete;
    DeskFor& operator=(const DeskFor&) = delete;

private:
    int saved_;
};

// ---------------------------------------------------------------- locales

// Each locale's page, checked by hand against Microsoft's locale data (the
// default ANSI code page that Windows gives each locale, as .NET publishes
// it per culture name): ru-RU 1251, pl-PL 1250, ja-JP 932, zh-TW 950,
// sr-Latn-RS 1250 and sr-Cyrl-RS 1251, uz-Latn 1254 and uz-Cyrl 1251, pa-Arab
// 1256 and pa-IN none, hy-AM, ka-GE and kk-KZ none (Unicode only).
struct LocaleCase {
    const char* locale;
    int codePage;
};

void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << '"' << c.locale << '"';
}

class WindowsCodePages : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(WindowsCodePages, AreTheOnesWindowsGivesTheLocale)
{
    EXPECT_EQ(windowsCodePage(GetParam().locale), GetParam().codePage);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsCodePages,
    ::testing::Values(
        // One language of each page.
        LocaleCase{"ru_RU", 1251}, LocaleCase{"uk_UA", 1251}, LocaleCase{"bg_BG", 1251}, LocaleCase{"pl_PL", 1250},
        LocaleCase{"cs_CZ", 1250}, LocaleCase{"hu_HU", 1250}, LocaleCase{"el_GR", 1253}, LocaleCase{"tr_TR", 1254},
        LocaleCase{"he_IL", 1255}, LocaleCase{"ar_EG", 1256}, LocaleCase{"fa_IR", 1256}, LocaleCase{"ur_PK", 1256},
        LocaleCase{"et_EE", 1257}, LocaleCase{"lt_LT", 1257}, LocaleCase{"lv_LV", 1257}, LocaleCase{"vi_VN", 1258},
        LocaleCase{"th_TH", 874}, LocaleCase{"ja_JP", 932}, LocaleCase{"zh_CN", 936}, LocaleCase{"ko_KR", 949},
        LocaleCase{"zh_TW", 950},
        // Western languages, and the names of no language.
        LocaleCase{"en_US", 1252}, LocaleCase{"de_DE", 1252}, LocaleCase{"fr_FR", 1252}, LocaleCase{"C", 1252},
        LocaleCase{"POSIX", 1252}, LocaleCase{"", 1252}, LocaleCase{"C.UTF-8", 1252}, LocaleCase{"xx_YY", 1252},
        LocaleCase{"_RU", 1252}, LocaleCase{"@cyrillic", 1252},
        // Languages that Windows gives no ANSI code page.
        LocaleCase{"hy_AM", 1252}, LocaleCase{"ka_GE", 1252}, LocaleCase{"kk_KZ", 1252}, LocaleCase{"hi_IN", 1252},
        LocaleCase{"pa_IN", 1252},
        // The forms a name comes in: codeset, modifier, dashes, case.
        LocaleCase{"ru_RU.UTF-8", 1251}, LocaleCase{"ru_RU.KOI8-R", 1251}, LocaleCase{"ru", 1251},
        LocaleCase{"ru-RU", 1251}, LocaleCase{"RU_ru", 1251}, LocaleCase{"ru_UA.UTF-8", 1251},
        LocaleCase{"de_DE.ISO-8859-15@euro", 1252}, LocaleCase{"ja_JP.eucJP", 932},
        // Scripts and territories with pages of their own.
        LocaleCase{"sr_RS", 1251}, LocaleCase{"sr_RS@latin", 1250}, LocaleCase{"sr_RS.UTF-8@latin", 1250},
        LocaleCase{"sr_Latn_RS", 1250}, LocaleCase{"sr-Cyrl-RS", 1251}, LocaleCase{"uz_UZ", 1254},
        LocaleCase{"uz_UZ.UTF-8@cyrillic", 1251}, LocaleCase{"az_AZ", 1254}, LocaleCase{"az_Cyrl_AZ", 1251},
        LocaleCase{"bs_BA", 1250}, LocaleCase{"mn_MN", 1251}, LocaleCase{"mn_Mong_CN", 1252}, LocaleCase{"pa_PK", 1256},
        LocaleCase{"pa_Arab_PK", 1256}, LocaleCase{"ckb_IQ", 1256}, LocaleCase{"zh_HK", 950}, LocaleCase{"zh_MO", 950},
        LocaleCase{"zh_SG", 936}, LocaleCase{"zh_Hant_HK", 950}, LocaleCase{"zh_Hans_HK", 936},
        LocaleCase{"zh-Hant", 950}, LocaleCase{"zh", 936}),
    [](const ::testing::TestParamInfo<LocaleCase>& p) {
        std::string name = std::to_string(p.index) + "_" + p.param.locale;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The pages that the table gives, and only those, have a table to read by.
TEST(DeskCodePages, EveryPageGivenHasATableAndOthersSetTheWesternOne)
{
    for (const int page : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        EXPECT_NE(codePageTable(page), nullptr) << page;
        DeskFor desk(page);
        EXPECT_EQ(deskCodePage(), page);
    }
    for (const int page : {0, 437, 866, 65001, -1}) {
        EXPECT_EQ(codePageTable(page), nullptr) << page;
        DeskFor desk(page);
        EXPECT_EQ(deskCodePage(), 1252) << page;
    }
}

// ---------------------------------------------------------------- environment

// The locale variables set for one test and put back after it.
class LocaleEnvironment : public ::testing::Test {
protected:
    LocaleEnvironment()
    {
        for (const char* v : kVariables)
            if (const char* value = std::getenv(v))
                saved_[index(v)] = value;
    }
    ~LocaleEnvironment() override
    {
        for (const char* v : kVariables)
            set(v, saved_[index(v)]);
    }

    static void set(const char* variable, const std::optional<std::string>& value)
    {
        if (value)
            setenv(variable, value->c_str(), 1);
        else
            unsetenv(variable);
    }

private:
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG", "LC_MESSAGES"};
    static std::size_t index(const char* v)
    {
        for (std::size_t i = 0; i < std::size(kVariables); ++i)
            if (std::string(kVariables[i]) == v)
                return i;
        return 0;
    }
    std::optional<std::string> saved_[std::size(kVariables)];
};

// The order the C library reads them in for character types (POSIX, Base
// Definitions 8.2): LC_ALL, then LC_CTYPE, then LANG; one set to "" counts as
// not set. LC_MESSAGES plays no part.
TEST_F(LocaleEnvironment, CharacterTypesComeFromLcAllThenLcCtypeThenLang)
{
    struct Case {
        std::optional<std::string> all, ctype, lang;
        const char* reads;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, ""},
        {std::nullopt, std::nullopt, "ru_RU.UTF-8", "ru_RU.UTF-8"},
        {std::nullopt, "pl_PL.UTF-8", "ru_RU.UTF-8", "pl_PL.UTF-8"},
        {"el_GR.UTF-8", "pl_PL.UTF-8", "ru_RU.UTF-8", "el_GR.UTF-8"},
        {"", "", "ru_RU.UTF-8", "ru_RU.UTF-8"},
        {"", "pl_PL", "", "pl_PL"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        set("LC_ALL", c.all);
        set("LC_CTYPE", c.ctype);
        set("LANG", c.lang);
        setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
        EXPECT_EQ(characterTypeLocale(), c.reads)
            << "LC_ALL=" << c.all.value_or("(unset)") << " LC_CTYPE=" << c.ctype.value_or("(unset)")
            << " LANG=" << c.lang.value_or("(unset)");
        unsetenv("LC_MESSAGES");
    }
}

// ---------------------------------------------------------------- decoding

// Bytes of a column, read on a desk. The expected text is written by hand
// from the code pages' charts (Unicode's MICSFT mapping tables): in 1251 C8
// E2 E0 ED EE E2 is Иванов and 98 has no character; in 1250 A3 is Ł, F8 ř,
// E1 á, and 81 has no character; in 932 8E52 9363 91BE 9859 is 山田太郎, B1 B2
// are the half-width ｱｲ, and 80 and A0 have no character; in 1252 FC is ü,
// 80 the euro sign, 81 nothing.
struct DeskCase {
    const char* label;
    int desk;
    int set;
    std::string bytes;
    std::string reads;
};

void PrintTo(const DeskCase& c, std::ostream* os)
{
    *os << c.label;
}

class NamesOnADesk : public ::testing::TestWithParam<DeskCase> {};

TEST_P(NamesOnADesk, ReadAsTheDesksCodePageShowsThem)
{
    DeskFor desk(GetParam().desk);
    EXPECT_EQ(decodeText(GetParam().set, GetParam().bytes), GetParam().reads);
}

constexpr int kAscii = 2, kNext = 19, kWin1252 = 53;

INSTANTIATE_TEST_SUITE_P(
    Decode, NamesOnADesk,
    ::testing::Values(
        DeskCase{"Cyrillic", 1251, kCharsetNone, "\xC8\xE2\xE0\xED\xEE\xE2", "Иванов"},
        DeskCase{"CyrillicUndefined", 1251, kCharsetNone, "\xC8\xE2\x98", "Ив\uFFFD"},
        DeskCase{"CyrillicDeskUtf8Stays", 1251, kCharsetNone, "M\xC3\xBCller", "Müller"},
        DeskCase{"CyrillicDeskOctets", 1251, kCharsetOctets, "\xC8\xE2\xE0\xED", "Иван"},
        DeskCase{"CyrillicDeskAscii", 1251, kAscii, "\xC8\xE2\xE0\xED", "Иван"},
        DeskCase{"CyrillicDeskNext", 1251, kNext, "\xC8\xE2\xE0\xED", "Иван"},
        DeskCase{"CyrillicDeskUnknownSet", 1251, 250, "\xC8\xE2\xE0\xED", "Иван"},
        DeskCase{"CyrillicDeskDeclaredSetWins", 1251, kWin1252, "M\xFCller", "Müller"},
        DeskCase{"CentralEuropean", 1250, kCharsetNone, "\xA3ukasiewicz Dvo\xF8\xE1k", "Łukasiewicz Dvořák"},
        DeskCase{"CentralEuropeanUndefined", 1250, kCharsetNone, "a\x81z", "a\uFFFDz"},
        DeskCase{"Japanese", 932, kCharsetNone, "\x8E\x52\x93\x63\x91\xBE\x98\x59", "山田太郎"},
        DeskCase{"JapaneseHalfWidth", 932, kCharsetNone, "\xB1\xB2", "ｱｲ"},
        DeskCase{"JapaneseUndefined", 932, kCharsetNone, "\x80\xA0\x8E\x52", "\uFFFD\uFFFD山"},
        DeskCase{"JapaneseCut", 932, kCharsetNone, "\x8E\x52\x93", "山\uFFFD"},
        DeskCase{"JapaneseDeskUtf8Stays", 932, kCharsetNone, "\xE5\xB1\xB1\xE7\x94\xB0", "山田"},
        DeskCase{"Western", 1252, kCharsetNone, "M\xFCller", "Müller"},
        DeskCase{"WesternEuroAndUndefined", 1252, kCharsetNone, "\x80 \x81", "€ \uFFFD"},
        DeskCase{"WesternReadsCyrillicBytesAsTheSiteSaw", 1252, kCharsetNone, "\xC8\xE2\xE0\xED\xEE\xE2", "Èâàíîâ"},
        DeskCase{"WesternDeskUtf8Stays", 1252, kCharsetNone, "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "Иван"}),
    [](const ::testing::TestParamInfo<DeskCase>& p) { return std::string(p.param.label); });

// A fixed-width column of set NONE on a Cyrillic desk: its width in bytes,
// its blanks kept.
TEST(FixedWidthOnADesk, KeepsItsBlanks)
{
    DeskFor desk(1251);
    EXPECT_EQ(decodeFixedText(kCharsetNone, "\xC8\xE2\xE0\xED  "), "Иван  ");
}

// ---------------------------------------------------------------- the listing

// The site's database: names in columns of set NONE holding the bytes a
// Russian Windows desk typed. The run's own listing reads them as the
// server itself reads those bytes taken as WIN1251, on a desk whose locale is
// Russian; on a Western desk as the site saw them.
TEST(RussianDesk, ListingReadsNoneNamesAsTheServerReadsThemInWin1251)
{
    tools::TestDatabase db; // names of set NONE
    const std::string ivanov = "\xC8\xE2\xE0\xED\xEE\xE2";
    const std::string ivan = "\xC8\xE2\xE0\xED";
    db.addPortrait(1, ivan, ivanov, 1, Bytes(10, 1));
    ASSERT_EQ(db.selectAsSysdba("select cast(lastname as varchar(40) character set octets) as V from persons", "V"),
              ivanov);
    const std::string server = db.selectAsSysdba("select cast(cast(lastname as varchar(40) character set win1251) as "
                                                 "varchar(40) character set utf8) as V from persons",
                                                 "V");
    ASSERT_EQ(server, "Иванов");

    {
        DeskFor desk(windowsCodePage("ru_RU.UTF-8"));
        tools::ConnectedStore store(db);
        PictureListing listing = store.openListing();
        ASSERT_FALSE(listing.atEnd());
        EXPECT_EQ(listing.lastName(), server);
        EXPECT_EQ(listing.firstName(), "Иван");
    }
    {
        DeskFor desk(windowsCodePage("en_US.UTF-8"));
        tools::ConnectedStore store(db);
        PictureListing listing = store.openListing();
        ASSERT_FALSE(listing.atEnd());
        EXPECT_EQ(listing.lastName(), "Èâàíîâ");
    }
}

} // namespace
} // namespace dwindle
