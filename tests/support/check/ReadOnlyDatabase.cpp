/*
 * Switches a test database between read-only and read-write by running gfix as SYSDBA, with
 * retries because the server refuses while any attachment remains.
 */
#include "ReadOnlyDatabase.h"

#include "tools/DatabaseAdmin.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

namespace dwindle::test {

void setDatabaseReadOnly(tools::TestDatabase& db, bool readOnly)
{
    QString output;
    // The server may still hold an attachment that was just ended for a
    // moment: a few tries.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each try ends other attachments again, since one may have appeared after the previous
        // try.
        db.killOtherAttachments();
        QProcess gfix;
        gfix.setProcessChannelMode(QProcess::MergedChannels);
        gfix.start(QStringLiteral("gfix"),
                   {QStringLiteral("-mode"), readOnly ? QStringLiteral("read_only") : QStringLiteral("read_write"),
                    QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                    QString::fromStdString(tools::readSysdbaPassword()),
                    QString::fromStdString(db.connectionString())});
        if (!gfix.waitForFinished(60000)) {
            gfix.kill();
            gfix.waitForFinished();
            output = QStringLiteral("gfix did not end within a minute");
            continue;
        }
        output = QString::fromLocal8Bit(gfix.readAll());
        // Success is only a normal exit with code 0; otherwise the output is kept for the failure
        // message and the next try waits 200 ms, while a timed-out gfix is retried at once.
        if (gfix.exitStatus() == QProcess::NormalExit && gfix.exitCode() == 0)
            return;
        QThread::msleep(200);
    }
    // Reached after five failed tries; only the last try's output is reported.
    ADD_FAILURE() << "gfix -mode " << (readOnly ? "read_only" : "read_write") << " on " << db.connectionString()
                  << " failed: " << output.toStdString();
}

} // namespace dwindle::test
