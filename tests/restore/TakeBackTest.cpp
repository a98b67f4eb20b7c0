// A run taken back as a site takes it back: the copy made before the run,
// the window's run, a later upload to one row, then dwindle-restore on the
// database and the copy. Its plan decides every picture id of the database
// (written and kept pictures, a shared one, a phone portrait kept as
// oriented, several pictures under one id, a PNG, the later upload) and
// writes nothing; --apply puts the copy's pictures back byte for byte where
// the run's own bytes still stand, and leaves the later upload alone; a
// second --apply finds nothing more to do. Pictures that another encoder
// wrote are not taken for the run's. A run that stopped at a picture,
// run again once the picture was dealt with, is taken back past that row.
// --overwrite puts a named changed picture back all the same, and only with
// --apply.

#include "RestoreFixture.h"
#include "tests/support/check/ReadOnlyDatabase.h"
#include "tools/JpegFixtures.h"

#include <QBuffer>
#include <QImage>

namespace dwindle::test {
namespace {

Bytes pngPicture()
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

class TakeBack : public RestoreFixture {
protected:
    // Rows in name order, IMAGEID by IMAGEID:
    //   1 Adams       written by the run
    //   2 Baker       written by the run, then uploaded anew
    //   3 Clark, Cole one picture shared: written once
    //   5 Dunn        a phone portrait turned by its Exif tag: kept
    //   6 Evans       two IMAGES rows of different pictures: kept
    //   7 Fox         a PNG: passed over
    //   8 Gray        under 50000 bytes: kept
    //   9 Hill        written by the run, then one byte of it changed by another tool
    void addRows()
    {
        adams = portrait(701, 95, 1.5, 480, 640);
        baker = portrait(702, 95, 1.5, 520, 680);
        shared = portrait(703, 95, 1.5, 440, 600);
        oriented =
            tools::withSegmentAfterHeader(portrait(705, 95, 1.5, 480, 640), tools::exifOrientationSegment(6, false));
        const Bytes earlier = portrait(706, 95, 1.5, 600, 800);
        const Bytes later = portrait(707, 95, 1.5, 480, 640);
        const Bytes small = portrait(708, 70, 0.6, 200, 260);
        for (const Bytes* b : std::initializer_list<const Bytes*>{&adams, &baker, &shared, &oriented, &earlier, &later})
            ASSERT_LT(reencode(*b).size(), b->size()) << "a picture that the run would write alone";
        ASSERT_GT(oriented.size(), 50000u);
        ASSERT_LE(small.size(), 50000u);

        db.setAutoCommit(false);
        db.addPortrait(1, "Al", "Adams", 1, adams);
        db.addPortrait(2, "Bo", "Baker", 2, baker);
        db.addPortrait(3, "Cy", "Clark", 3, shared);
        db.addEmployee(4);
        db.addPerson(4, "Cat", "Cole", 3);
        db.addPortrait(5, "Di", "Dunn", 5, oriented);
        db.addPortrait(6, "Ed", "Evans", 6, earlier);
        db.addImage(6, later, "JPG");
        db.addPortrait(7, "Fay", "Fox", 7, pngPicture(), "PNG");
        db.addPortrait(8, "Gus", "Gray", 8, small);
        db.addPortrait(9, "Hal", "Hill", 9, portrait(709, 95, 1.5, 480, 640));
        db.setAutoCommit(true);
    }

    // Baker's portrait uploaded anew after the run, by the HR application;
    // one byte of Hill's changed by another tool, its size kept.
    void uploadLater()
    {
        upload = portrait(712, 90, 1.2, 400, 520);
        Bytes touched = *db.committedImage(9);
        touched[touched.size() / 2] ^= 0x01;
        tools::ConnectedStore store(db);
        TMemoryStream stream;
        tools::fillStream(stream, upload);
        store.UpdateImage(2, stream);
        tools::fillStream(stream, touched);
        store.UpdateImage(9, stream);
        store.Commit();
    }

    Bytes adams, baker, shared, oriented, upload;
};

TEST_F(TakeBack, ThePlanDecidesEveryIdAndApplyPutsTheRunsPicturesBackByteForByte)
{
    addRows();
    copyThenRun();
    // The run wrote what the reference codec makes of the copy's pictures.
    const ImagesRows afterRun = imagesRows(db);
    ASSERT_EQ(bytesUnder(afterRun, "1"), text(reencode(adams)));
    ASSERT_EQ(bytesUnder(afterRun, "3"), text(reencode(shared)));
    ASSERT_EQ(bytesUnder(afterRun, "5"), text(oriented));
    uploadLater();
    const ImagesRows beforeRestore = imagesRows(db);
    // Made read-only, as the site guide suggests for the copy: it is only read.
    const ReadOnlyDatabase readOnlyCopy(*copy);

    // The plan: every id decided, nothing written.
    const CheckResult plan = restore({"--tsv", "-"});
    EXPECT_EQ(plan.exitCode, 1) << plan.err;
    const std::map<std::string, std::string> expected = {
        {"1", "restorable"},           {"2", "changed since"}, {"3", "restorable"}, {"5", "unchanged"},
        {"6", "not restorable by id"}, {"7", "unchanged"},     {"8", "unchanged"},  {"9", "changed since"},
    };
    EXPECT_EQ(decisions(plan), expected) << plan.err;
    EXPECT_TRUE(contains(plan.err, "ids       8 looked at: 2 restorable, 3 unchanged, 2 changed since, 1 not "
                                   "restorable by id\n"))
        << plan.err;
    EXPECT_TRUE(contains(plan.err, "restores  2 pictures with --apply; nothing is written without it\n")) << plan.err;
    // The changed rows by id and name, with what stands there now.
    EXPECT_TRUE(contains(plan.err, "  2        Baker      Bo          " + std::to_string(upload.size()))) << plan.err;
    EXPECT_TRUE(contains(plan.err, "  9        Hill       Hal         ")) << plan.err;
    EXPECT_TRUE(imagesRows(db) == beforeRestore) << "the plan wrote";

    // --apply: the run's pictures go back, the later upload and the rest stay.
    const CheckResult applied = restore({"--apply"});
    EXPECT_EQ(applied.exitCode, 1) << applied.err;
    EXPECT_TRUE(contains(applied.out, "restored  2 pictures, each read back in the transaction that wrote it, "
                                      "committed\n"))
        << applied.out;
    ImagesRows expectedRows = beforeRestore;
    for (auto& [id, bytes] : expectedRows)
        if (id == "1" || id == "3")
            bytes = bytesUnder(imagesRows(*copy), id);
    EXPECT_TRUE(imagesRows(db) == expectedRows) << "a row holds other bytes than the restore should have left";
    EXPECT_EQ(bytesUnder(imagesRows(db), "1"), text(adams));
    EXPECT_EQ(bytesUnder(imagesRows(db), "2"), text(upload));

    // A second --apply: nothing left to restore, nothing written.
    const CheckResult again = restore({"--apply", "--tsv", "-"});
    EXPECT_EQ(again.exitCode, 1) << again.err;
    const std::map<std::string, std::string> restored = {
        {"1", "unchanged"}, {"2", "changed since"},        {"3", "unchanged"},
        {"5", "unchanged"}, {"6", "not restorable by id"}, {"7", "unchanged"},
        {"8", "unchanged"}, {"9", "changed since"},
    };
    EXPECT_EQ(decisions(again), restored) << again.err;
    EXPECT_TRUE(imagesRows(db) == expectedRows);
}

// The copy was made before a run that stopped at Baker's picture, typed "JPG"
// but a PNG; the site typed it "PNG" and ran again. The run over the copy
// stops at Baker as the first run did, and goes on after it: Clark's picture
// is the second run's.
TEST_F(TakeBack, ARunAgainAfterAStopIsTakenBackPastTheStop)
{
    adams = portrait(721, 95, 1.5, 480, 640);
    const Bytes clark = portrait(723, 95, 1.5, 520, 680);
    db.addPortrait(1, "Al", "Adams", 1, adams);
    db.addPortrait(2, "Bo", "Baker", 2, pngPicture());
    db.addPortrait(3, "Cy", "Clark", 3, clark);
    makeCopy();
    db.execute("update images set imagetype = 'PNG' where imageid = 2");
    runTheWindow();
    ASSERT_EQ(bytesUnder(imagesRows(db), "3"), text(reencode(clark))) << "the run wrote Clark's picture";

    const CheckResult plan = restore({"--tsv", "-"});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    EXPECT_EQ(decisions(plan),
              (std::map<std::string, std::string>{{"1", "restorable"}, {"2", "unchanged"}, {"3", "restorable"}}))
        << plan.err;
    const CheckResult applied = restore({"--apply"});
    EXPECT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_EQ(bytesUnder(imagesRows(db), "3"), text(clark));
}

TEST_F(TakeBack, OverwritePutsANamedChangedPictureBackOnlyWithApply)
{
    addRows();
    copyThenRun();
    uploadLater();
    const ImagesRows beforeRestore = imagesRows(db);

    const CheckResult plan = restore({"--id", "2", "--overwrite", "2", "--tsv", "-"});
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    EXPECT_EQ(decisions(plan), (std::map<std::string, std::string>{{"2", "overwrite"}})) << plan.err;
    EXPECT_TRUE(contains(plan.err, "overwrite IMAGEID 2 (Baker, Bo): the copy's picture (" +
                                       std::to_string(baker.size()) + " bytes) over one that is not the run's (" +
                                       std::to_string(upload.size()) + " bytes now)\n"))
        << plan.err;
    EXPECT_TRUE(imagesRows(db) == beforeRestore) << "the plan wrote";

    const CheckResult applied = restore({"--id", "2", "--overwrite", "2", "--apply"});
    EXPECT_EQ(applied.exitCode, 0) << applied.err;
    ImagesRows expectedRows = beforeRestore;
    for (auto& [id, bytes] : expectedRows)
        if (id == "2")
            bytes = text(baker);
    // Only the named id: Adams keeps the run's picture.
    EXPECT_TRUE(imagesRows(db) == expectedRows);
}

TEST_F(TakeBack, ANamedIdThatIsNotRestorableSaysWhy)
{
    addRows();
    copyThenRun();
    uploadLater();
    const ImagesRows beforeRestore = imagesRows(db);

    const CheckResult named = restore({"--id", "6", "--id", "2", "--id", "99", "--overwrite", "6", "--apply"});
    EXPECT_EQ(named.exitCode, 1) << named.err;
    for (const std::string line :
         {"named     IMAGEID 2 (Baker, Bo): changed since: neither the copy's picture nor what the run writes for "
          "it: changed since the run\n",
          "          IMAGEID 6 (Evans, Ed): not restorable by id: several IMAGES rows under this id: the update by "
          "IMAGEID would write one picture over each\n",
          "          IMAGEID 99: no such id\n",
          "          --overwrite 6: not done, several IMAGES rows under this id: the update by IMAGEID would write "
          "one picture over each\n"})
        EXPECT_TRUE(contains(named.out, line)) << line << "\n" << named.out;
    EXPECT_TRUE(imagesRows(db) == beforeRestore);
}

// Where IMAGES holds, for every picture that the run writes, neither the run's
// bytes nor the copy's, the plan says what that means: here the "run" was
// another encoder's, at quality 39, as a run with another libjpeg-turbo
// would be.
TEST(AnotherEncoder, ThePlanSaysSoAndRestoresNothing)
{
    tools::TestDatabase db;
    const Bytes adams = portrait(741, 95, 1.5, 480, 640);
    const Bytes baker = portrait(742, 95, 1.5, 520, 680);
    db.addPortrait(1, "Al", "Adams", 1, adams);
    db.addPortrait(2, "Bo", "Baker", 2, baker);
    const tools::TestDatabase copy{tools::BackupOf{db}};
    {
        tools::ConnectedStore store(db);
        TMemoryStream stream;
        tools::fillStream(stream, referenceShrink(adams, 39, false));
        store.UpdateImage(1, stream);
        tools::fillStream(stream, referenceShrink(baker, 39, false));
        store.UpdateImage(2, stream);
        store.Commit();
    }
    tools::TempDir settings;
    db.writeSettings(settings.path());
    const ImagesRows before = imagesRows(db);

    const CheckResult plan = runRestoreProgram(settings, {"--from", copy.path(), "--apply", "--tsv", "-"});
    EXPECT_EQ(plan.exitCode, 1) << plan.err;
    EXPECT_EQ(decisions(plan), (std::map<std::string, std::string>{{"1", "changed since"}, {"2", "changed since"}}));
    EXPECT_TRUE(contains(plan.err, "note      none of the 2 pictures that the run writes holds what it writes or the "
                                   "copy's picture:\n"
                                   "          if nobody changed them since the run, it re-encoded with another "
                                   "libjpeg-turbo than this\n"))
        << plan.err;
    EXPECT_TRUE(imagesRows(db) == before);
}

} // namespace
} // namespace dwindle::test
