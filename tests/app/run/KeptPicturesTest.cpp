// Pictures that the run must not overwrite, on one database of the pictures
// sites hold: a phone portrait that shows upright only by its Exif tag, an
// upload cut short, beside ordinary portraits (one with extraneous bytes
// before a marker, which loses nothing) and a row of another type. The plan
// says beforehand what the run keeps and why; after the program's end the
// kept pictures are byte for byte as stored, and the others hold the
// reference codec's re-encoding.

#include "RunFixture.h"
#include "tests/support/check/CheckProgram.h"
#include "tools/JpegFixtures.h"

namespace dwindle::test {
namespace {

class KeptPictures : public RunFixture {};

Bytes withExtraneousBytesBefore(const Bytes& jpeg, std::uint8_t marker)
{
    for (const tools::Segment& s : tools::listSegments(jpeg))
        if (s.marker == marker) {
            Bytes out = jpeg;
            const Bytes extra{0, 0, 0};
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(s.offset), extra.begin(), extra.end());
            return out;
        }
    throw std::runtime_error("no such marker");
}

TEST_F(KeptPictures, OrientedAndCutPicturesStayAsStoredAndThePlanSaidSo)
{
    const Bytes ordinary = portrait(301, 95, 1.5, 480, 640);
    // A phone's tag added to an ordinary portrait's bytes: viewers turn it a
    // quarter clockwise.
    const Bytes oriented =
        tools::withSegmentAfterHeader(portrait(302, 95, 1.5, 480, 640), tools::exifOrientationSegment(6, false));
    const Bytes whole = portrait(303, 95, 1.5, 480, 640);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 7 / 10));
    const Bytes paddedEnd = [&] {
        const Bytes p = portrait(304, 95, 1.5, 480, 640);
        Bytes out(p.begin(), p.end() - 2);
        out.insert(out.end(), {0x41, 0x42, 0x43, 0xFF, 0xD9});
        return out;
    }();
    const Bytes paddedHeader = withExtraneousBytesBefore(portrait(305, 95, 1.5, 480, 640), 0xC4);
    for (const Bytes* b : {&ordinary, &oriented, &cut, &paddedEnd, &paddedHeader})
        ASSERT_GT(b->size(), 50000u) << "every picture is one the run would write by its size";
    // Rows in name order; the fifth is of another type.
    db.addPortrait(1, "Al", "Adams", 1, oriented);
    db.addPortrait(2, "Bo", "Brown", 2, cut);
    db.addPortrait(3, "Cy", "Clark", 3, ordinary);
    db.addPortrait(4, "Di", "Dunn", 4, paddedEnd);
    db.addPortrait(5, "Ed", "Evans", 5, ordinary, "PNG");
    db.addPortrait(6, "Fy", "Fox", 6, paddedHeader);

    // The plan beforehand.
    db.writeSettings(settings.path());
    const CheckResult check = runCheckProgram({"--settings", settings.file("paxtor.ini"), "--tsv", "-"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    const std::vector<TsvRow> plan = parseTsv(check.out);
    ASSERT_EQ(plan.size(), 6u);
    const std::pair<const char*, const char*> planned[] = {{"keep", "oriented"}, {"keep", "damaged"}, {"write", ""},
                                                           {"write", ""},        {"pass", ""},        {"write", ""}};
    for (std::size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(plan[i].at("lastname"));
        EXPECT_EQ(plan[i].at("action"), planned[i].first);
        EXPECT_EQ(plan[i].at("message"), planned[i].second);
    }
    EXPECT_NE(check.err.find("keeps     2: 1 damaged, 1 oriented\n"), std::string::npos) << check.err;
    EXPECT_NE(check.err.find("damaged pictures that Run keeps"), std::string::npos) << check.err;

    connect();
    run();
    EXPECT_TRUE(watcher.boxes().empty());
    // The run reached the end: the bar stands full.
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "6 of 6");
    EXPECT_EQ(progressBarNamed(*form, "pbCount")->Position(), 6);
    exitProgram();

    EXPECT_EQ(db.committedImage(1), oriented);
    EXPECT_EQ(db.committedImage(2), cut);
    EXPECT_EQ(db.committedImage(3), reencode(ordinary));
    EXPECT_EQ(db.committedImage(4), reencode(paddedEnd));
    EXPECT_EQ(db.committedImage(5), ordinary);
    EXPECT_EQ(db.committedImage(6), reencode(paddedHeader));
}

} // namespace
} // namespace dwindle::test
