// The Updater in a program folder of its own: it installs the ready client,
// puts the old files back when an install fails or was interrupted, and
// starts the client again in every case.

#include "tests/support/client_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestUpdater : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_folder;

    QString file(const QString& relative) const { return m_folder + QLatin1Char('/') + relative; }

    // Runs the Updater; returns its exit code.
    int runUpdater()
    {
        QProcess updater;
        updater.start(file(QStringLiteral("Updater")), {QStringLiteral("-update")});
        if (!updater.waitForFinished(30000))
            return -1;
        return updater.exitCode();
    }

private slots:
    void init()
    {
        m_folder =
            m_root.path() + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction());
        QDir().mkpath(m_folder);
        QVERIFY(QFile::copy(stagedProgramFolder() + QStringLiteral("/Updater"),
                            file(QStringLiteral("Updater"))));
        QFile::setPermissions(
            file(QStringLiteral("Updater")),
            QFile::permissions(stagedProgramFolder() + QStringLiteral("/Updater")));
        // The "client" only says it was started.
        QVERIFY(writeBytes(file(QStringLiteral("tesk")),
                           "#!/bin/sh\necho started > \"$(dirname \"$0\")/started\"\n"));
        QFile::setPermissions(file(QStringLiteral("tesk")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(writeBytes(file(QStringLiteral("a.txt")), "old a"));
        QVERIFY(writeBytes(file(QStringLiteral("lib/b.so")), "old b"));
    }

    void installsTheReadyClient()
    {
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/ready/a.txt")), "new a"));
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/ready/lib/c.so")), "new c"));
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/ready/tesk")),
                           "#!/bin/sh\necho new > \"$(dirname \"$0\")/started\"\n"));
        QCOMPARE(runUpdater(), 0);
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray("new a"));
        QCOMPARE(readBytes(file(QStringLiteral("lib/b.so"))), QByteArray("old b"));
        QCOMPARE(readBytes(file(QStringLiteral("lib/c.so"))), QByteArray("new c"));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/ready"))));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/backup"))));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/journal"))));
        // The replaced client kept its mode, so the new one runs.
        QVERIFY(waitUntil([&] { return readBytes(file(QStringLiteral("started"))) == "new\n"; },
                          10000));
    }

    void failedInstallKeepsTheOldClient()
    {
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/ready/a.txt")), "new a"));
        // "lib/b.so/x" cannot be made: lib/b.so is a file. The install fails after a.txt was
        // replaced.
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/ready/lib/b.so/x")), "new x"));
        QCOMPARE(runUpdater(), 1);
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray("old a"));
        QCOMPARE(readBytes(file(QStringLiteral("lib/b.so"))), QByteArray("old b"));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/journal"))));
        QVERIFY(waitUntil([&] { return readBytes(file(QStringLiteral("started"))) == "started\n"; },
                          10000));
    }

    void interruptedRunIsRolledBack()
    {
        // What a run killed midway leaves: a.txt replaced (old one in the
        // backup), c.so new, the journal saying so.
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/backup/a.txt")), "old a"));
        QVERIFY(writeBytes(file(QStringLiteral("a.txt")), "new a"));
        QVERIFY(writeBytes(file(QStringLiteral("lib/c.so")), "new c"));
        QVERIFY(
            writeBytes(file(QStringLiteral("tupdates/client/journal")), "B a.txt\nN lib/c.so\n"));
        QCOMPARE(runUpdater(), 0);
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray("old a"));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("lib/c.so"))));
        QCOMPARE(readBytes(file(QStringLiteral("lib/b.so"))), QByteArray("old b"));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/backup"))));
    }

    void refusesToRunWithoutItsArgument()
    {
        QProcess updater;
        updater.start(file(QStringLiteral("Updater")), QStringList());
        QVERIFY(updater.waitForFinished(10000));
        QCOMPARE(updater.exitCode(), 2);
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("started"))));
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
