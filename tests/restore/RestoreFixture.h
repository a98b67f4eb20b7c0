#pragma once
// dwindle-restore's test bench: the Run command's (a fresh HR database, the
// real window on it, libjpeg-turbo's reference re-encoding), the copy of the
// database that a site makes before a run (gbak's backup, restored with gbak
// -c as SYSDBA), and the built dwindle-restore run as a child process on the
// settings that name the database, its decisions read back from its
// tab-separated file. What IMAGES holds is read as SYSDBA on a connection of
// its own, never through the program.

#include "tests/app/run/RunFixture.h"
#include "tests/support/check/CheckProgram.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dwindle::test {

// The columns of dwindle-restore --tsv.
inline const std::vector<std::string> kRestoreColumns = {"imageid",    "lastname",   "firstname", "decision",
                                                         "live_bytes", "copy_bytes", "run_bytes", "why"};

// The built dwindle-restore with these arguments, after --settings FILE.
inline CheckResult runRestoreProgram(const tools::TempDir& settings, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"--settings", settings.file("paxtor.ini")};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(DWINDLE_RESTORE_PROGRAM, all);
}

// The decision for each id of the program's file (standard output with
// --tsv -).
inline std::map<std::string, std::string> decisions(const CheckResult& result)
{
    std::map<std::string, std::string> byId;
    for (const TsvRow& row : parseTsv(result.out, kRestoreColumns))
        byId[row.at("imageid")] = row.at("decision");
    return byId;
}

// Every IMAGES row as the server holds it after commit, id and bytes, in a
// stable order: read as SYSDBA on a connection of its own.
using ImagesRows = std::vector<std::pair<std::string, std::string>>;
inline ImagesRows imagesRows(const tools::TestDatabase& db)
{
    ImagesRows rows;
    for (const auto& row : db.select("select imageid as C0, image as C1 from images"))
        rows.emplace_back(row.at(0), row.at(1));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The bytes of the one IMAGES row under an id, as imagesRows reads them.
inline std::string bytesUnder(const ImagesRows& rows, const std::string& id)
{
    std::string found;
    int n = 0;
    for (const auto& [rowId, bytes] : rows)
        if (rowId == id) {
            found = bytes;
            ++n;
        }
    EXPECT_EQ(n, 1) << "rows under IMAGEID " << id;
    return found;
}

inline std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The window's fixture, with the copy from before the run and the program.
class RestoreFixture : public RunFixture {
protected:
    using RunFixture::RunFixture;

    // The copy as a site makes it before the run.
    void makeCopy() { copy = std::make_unique<tools::TestDatabase>(tools::BackupOf{db}); }
    // The run itself: the window on the database, Connect, Run to the end,
    // the program's end (the run committed).
    void runTheWindow()
    {
        connect();
        run();
        ASSERT_TRUE(watcher.boxes().empty()) << boxTexts().front();
        exitProgram();
    }
    void copyThenRun()
    {
        makeCopy();
        runTheWindow();
    }
    CheckResult restore(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"--from", copy->path()};
        all.insert(all.end(), args.begin(), args.end());
        return runRestoreProgram(settings, all);
    }

    std::unique_ptr<tools::TestDatabase> copy;
};

} // namespace dwindle::test
