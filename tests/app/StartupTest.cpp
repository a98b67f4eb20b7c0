// The program's start and end, run as a child process: a start without the
// client library, and a normal end after a write.

#include "tools/Portrait.h"
#include "tools/TestDatabase.h"
#include "tools/TestServer.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

namespace dwindle {
namespace {

struct ProbeResult {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QStringList lines;
};

// environment: the probe's whole environment; empty: this program's.
ProbeResult runProbe(const QStringList& args, const QProcessEnvironment& environment = {})
{
    QProcess probe;
    if (!environment.isEmpty())
        probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(DWINDLE_STARTUP_PROBE), args);
    EXPECT_TRUE(probe.waitForFinished(60000)) << "the probe did not end";
    ProbeResult r;
    r.exitCode = probe.exitCode();
    r.status = probe.exitStatus();
    r.lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return r;
}

TEST(Startup, WithoutTheClientLibraryShowsTheApplicationErrorBoxAndExitsWithOne)
{
    tools::TempDir settings;
    const ProbeResult r = runProbe({QStringLiteral("missing-library"), QString::fromStdString(settings.path())});
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.lines.size(), 1) << r.lines.join(u'|').toStdString();
    const QStringList box = r.lines[0].split(u'\t');
    ASSERT_EQ(box.size(), 4);
    EXPECT_EQ(box[0], QStringLiteral("BOX"));
    EXPECT_EQ(box[1], QStringLiteral("Application Error"));
    EXPECT_EQ(box[2].toInt(), 3); // QMessageBox::Critical
    const QRegularExpression text(
        QStringLiteral("^Exception EIBClientError in module dwindle-test-startup-probe at ([0-9A-F]{8})\\.\\\\n"
                       "InterBase library libfbclient-missing\\.so\\.0 not found in the path\\. "
                       "Please install InterBase to use this functionality\\.$"));
    const QRegularExpressionMatch m = text.match(box[3]);
    ASSERT_TRUE(m.hasMatch()) << box[3].toStdString();
    // The address is that of the code that raised the failure, the loading of
    // the client library, not of the start-up code that caught it; addr2line
    // (binutils) names the function at that offset of the executable.
    QProcess addr2line;
    addr2line.start(QStringLiteral("addr2line"),
                    {QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-e"),
                     QStringLiteral(DWINDLE_STARTUP_PROBE), QStringLiteral("0x") + m.captured(1)});
    ASSERT_TRUE(addr2line.waitForFinished(30000));
    const QString function = QString::fromUtf8(addr2line.readAllStandardOutput()).section(u'\n', 0, 0);
    EXPECT_TRUE(function.contains(QStringLiteral("loadFbClient"))) << function.toStdString();
}

// The program obeys no argument, and Qt's own options are no exception: the
// window keeps its caption, the style and the layout direction stay Qt's
// defaults.
TEST(Startup, QtOptionsOnTheCommandLineAreNotObeyed)
{
    tools::TempDir settings;
    const ProbeResult plain = runProbe({QStringLiteral("qt-options"), QString::fromStdString(settings.path())});
    const ProbeResult withOptions = runProbe(
        {QStringLiteral("qt-options"), QString::fromStdString(settings.path()), QStringLiteral("-qwindowtitle"),
         QStringLiteral("Hijacked"), QStringLiteral("-style"), QStringLiteral("windows"), QStringLiteral("-reverse")});
    EXPECT_EQ(withOptions.exitCode, 0);
    EXPECT_EQ(withOptions.lines, plain.lines);
    EXPECT_TRUE(withOptions.lines.contains(QStringLiteral("TITLE\tKorvane Resize Employee Pictures")))
        << withOptions.lines.join(u'|').toStdString();
    EXPECT_TRUE(withOptions.lines.contains(QStringLiteral("DIRECTION\tltr")));
}

// Names in columns of set NONE, typed on a Russian Windows desk (Windows-1251
// bytes), as the program shows them: in the code page of the desk's language,
// which the start-up takes from the system's locale (LANG here). The bytes
// were written by hand from the Windows-1251 chart.
TEST(Startup, NamesOfSetNoneReadInTheCodePageOfTheDesksLanguage)
{
    tools::TestDatabase db; // names of set NONE
    tools::TempDir settings;
    db.addPortrait(1, "\xC8\xE2\xE0\xED", "\xC8\xE2\xE0\xED\xEE\xE2", 10, tools::makePortrait(61, 80, 0.2, 64, 64));
    db.writeSettings(settings.path());
    const QStringList args = {QStringLiteral("names"), QString::fromStdString(settings.path())};
    const auto desk = [](const char* lang) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE"})
            environment.remove(QString::fromLatin1(v));
        environment.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
        return environment;
    };

    const ProbeResult russian = runProbe(args, desk("ru_RU.UTF-8"));
    EXPECT_EQ(russian.exitCode, 0);
    EXPECT_EQ(russian.lines.join(u'|').toStdString(), "NAMES\tИван\tИванов");
    // A Western desk reads the same bytes as Windows-1252, as the site saw them.
    const ProbeResult western = runProbe(args, desk("en_US.UTF-8"));
    EXPECT_EQ(western.exitCode, 0);
    EXPECT_EQ(western.lines.join(u'|').toStdString(), "NAMES\tÈâàí\tÈâàíîâ");
}

// A database file named with letters beyond ASCII: the client library
// converts its path from the program's character types, which a desk in the
// C locale gives as ASCII; the window connects and runs there too.
TEST(Startup, APathWithLettersBeyondAsciiIsReachedInTheCLocale)
{
    tools::TestSchema schema;
    schema.fileSuffix = " Größe";
    tools::TestDatabase db(schema);
    tools::TempDir settings;
    db.addPortrait(1, "Al", "Adams", 10, tools::makePortrait(62, 80, 0.2, 64, 64));
    db.writeSettings(settings.path());
    const QStringList args = {QStringLiteral("names"), QString::fromStdString(settings.path())};
    for (const char* lang : {"C", "C.UTF-8", ""}) {
        SCOPED_TRACE(lang);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE", "LANG"})
            environment.remove(QString::fromLatin1(v));
        if (*lang)
            environment.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
        const ProbeResult result = runProbe(args, environment);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.lines.join(u'|').toStdString(), "NAMES\tAl\tAdams");
    }
}

// Two ways to end the program after a write: its close box, and termination
// requests from the system (refused once while a run is flagged). Either way
// it exits with 0, shows no box, and the write is committed.
struct EndCase {
    const char* mode;
    QStringList expectedLines;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.mode;
}

class ProgramEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnd, ExitsWithZeroAndCommitsTheWritesOfTheRun)
{
    tools::TestDatabase db;
    tools::TempDir settings;
    db.addPortrait(1, "Anna", "Berg", 10, tools::randomBytes(400, 5));
    db.writeSettings(settings.path());

    const ProbeResult r =
        runProbe({QString::fromLatin1(GetParam().mode), QString::fromStdString(settings.path()), QStringLiteral("10")});
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.lines, GetParam().expectedLines);
    EXPECT_EQ(db.committedImage(10), tools::randomBytes(1234, 99));
}

// The client library installs its own SIGTERM handler when it attaches; the
// program's must still be the one that answers.
INSTANTIATE_TEST_SUITE_P(Startup, ProgramEnd,
                         ::testing::Values(EndCase{"normal-end", {QStringLiteral("WRITTEN")}},
                                           EndCase{"terminated",
                                                   {QStringLiteral("WRITTEN"), QStringLiteral("REFUSED")}}),
                         [](const ::testing::TestParamInfo<EndCase>& param) {
                             return std::string(param.param.mode) == "normal-end" ? std::string("CloseBox")
                                                                                  : std::string("Terminated");
                         });

// The server's administrator ends the program's attachment after a run (or
// the server restarts); at the close the commit fails. The user is told, with
// the server's message, the program ends with 2 instead of 0, and the picture
// is as it was before: the transaction was rolled back.
TEST(Startup, FailedCommitAtTheEndIsShownAndEndsWithTwo)
{
    tools::TestDatabase db;
    tools::TempDir settings;
    tools::PortraitRecipe recipe;
    recipe.seed = 5;
    const Bytes before = tools::makePortrait(recipe);
    ASSERT_GT(before.size(), 50000u) << "the run must write the picture back";
    db.addPortrait(1, "Anna", "Berg", 10, before);
    db.writeSettings(settings.path());

    QProcess probe;
    probe.start(QStringLiteral(DWINDLE_STARTUP_PROBE),
                {QStringLiteral("run-then-close-on-request"), QString::fromStdString(settings.path())});
    ASSERT_TRUE(probe.waitForReadyRead(30000));
    ASSERT_EQ(probe.readLine().trimmed(), QByteArray("RUN DONE"));
    db.killOtherAttachments();
    probe.write("close\n");
    probe.closeWriteChannel();
    ASSERT_TRUE(probe.waitForFinished(60000)) << "the probe did not end";

    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 2);
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
    const QStringList box = lines[0].split(u'\t');
    ASSERT_EQ(box.size(), 4);
    EXPECT_EQ(box[1], QStringLiteral("dwindle-test-startup-probe")); // the application title
    EXPECT_EQ(box[2].toInt(), 3);                                    // QMessageBox::Critical
    // The server's message, with the "." rule (the probe writes a line feed
    // as \n). Firebird 4 says who ended the attachment, as its isql shows on
    // the commit: "connection shutdown" and "-Killed by database administrator.".
    EXPECT_EQ(box[3], tools::testServer().version >= 4
                          ? QStringLiteral("connection shutdown\r\\nKilled by database administrator.")
                          : QStringLiteral("connection shutdown."));

    EXPECT_EQ(db.committedImage(10), before);
}

} // namespace
} // namespace dwindle
