// The Updater in a program folder of its own: it installs the ready client,
// puts the old files back when an install fails or was interrupted, and
// starts the client again in every case.

#include "tests/support/client_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/test_files.h"
#include "update/package/client_install.h"

#include <QDir>
#include <QDirIterator>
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

    // A journal as the install writes it.
    static QByteArray journal(const QByteArray& lines)
    {
        return QByteArray(kInstallJournalHeader) + '\n' + lines;
    }

    // Runs the Updater; returns its exit code.
    int runUpdater(const QString& mode = QStringLiteral("-update"), int stopAfter = 0)
    {
        QProcess updater;
        if (stopAfter > 0) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TESK_UPDATER_STOP_AFTER"), QString::number(stopAfter));
            updater.setProcessEnvironment(env);
        }
        updater.start(file(QStringLiteral("Updater")), {mode});
        if (!updater.waitForFinished(30000))
            return -1;
        return updater.exitCode();
    }

private slots:
    void init()
    {
        m_folder = m_root.path() + QStringLiteral("/")
                   + QString::fromLatin1(QTest::currentTestFunction())
                   + QString::fromLatin1(QTest::currentDataTag())
                         .replace(QLatin1Char(' '), QLatin1Char('-'));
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
        QVERIFY(writeBytes(
            file(QStringLiteral("Resources/profiles/conf.xml")),
            "<?xml version=\"1.0\"?>\n<root>\n\t<client version=\"1.0.0\" />\n</root>\n"));
    }
    QString confVersion()
    {
        const QByteArray conf = readBytes(file(QStringLiteral("Resources/profiles/conf.xml")));
        const int at = conf.indexOf("version=\"", conf.indexOf("<client"));
        return at < 0 ? QString()
                      : QString::fromUtf8(conf.mid(at + 9, conf.indexOf('"', at + 9) - at - 9));
    }
    // A client update ready to install: the client and a.txt replaced, c.so new.
    void prepareUpdate()
    {
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/ready/a.txt")), "new a"));
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/ready/lib/c.so")), "new c"));
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/ready/tesk")),
                           "#!/bin/sh\necho new > \"$(dirname \"$0\")/started\"\n"));
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/version")), "1.0.1"));
    }

    void installsTheReadyClient()
    {
        prepareUpdate();
        QCOMPARE(runUpdater(), 0);
        QCOMPARE(confVersion(), QStringLiteral("1.0.1"));  // only now, with the install done
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/version"))));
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
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/version")), "1.0.1"));
        QCOMPARE(runUpdater(), 1);
        QCOMPARE(confVersion(), QStringLiteral("1.0.0"));  // a failed install is offered again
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
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/journal")),
                           journal("B a.txt\nN lib/c.so\n")));
        QCOMPARE(runUpdater(), 0);
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray("old a"));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("lib/c.so"))));
        QCOMPARE(readBytes(file(QStringLiteral("lib/b.so"))), QByteArray("old b"));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/backup"))));
    }

    // Killed after any step of the install: the client is always there and
    // runnable, and the next start (here the Updater's recovery, which the
    // client runs too) leaves the folder wholly old before the commit and
    // wholly new after it, never a mix.
    void killedAtEveryStep_data()
    {
        QTest::addColumn<int>("step");
        // tesk and a.txt replaced (4 steps each), c.so new (2), commit, finish.
        for (int step = 1; step <= 12; ++step)
            QTest::addRow("step %d", step) << step;
    }
    void killedAtEveryStep()
    {
        QFETCH(int, step);
        prepareUpdate();
        QCOMPARE(runUpdater(QStringLiteral("-update"), step), 9);
        const QByteArray client = readBytes(file(QStringLiteral("tesk")));
        QVERIFY(client.contains("echo started") || client.contains("echo new"));
        QVERIFY(QFileInfo(file(QStringLiteral("tesk"))).isExecutable());

        QCOMPARE(runUpdater(QStringLiteral("-recover")), 0);
        const bool committed = step >= 11;
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))),
                 QByteArray(committed ? "new a" : "old a"));
        QCOMPARE(QFileInfo::exists(file(QStringLiteral("lib/c.so"))), committed);
        QCOMPARE(readBytes(file(QStringLiteral("tesk"))).contains("echo new"), committed);
        QVERIFY(QFileInfo(file(QStringLiteral("tesk"))).isExecutable());
        QCOMPARE(readBytes(file(QStringLiteral("lib/b.so"))), QByteArray("old b"));
        QCOMPARE(confVersion(), committed ? QStringLiteral("1.0.1") : QStringLiteral("1.0.0"));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/journal"))));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/backup"))));
        QDirIterator it(m_folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY2(!it.next().endsWith(QLatin1String(".tesk-new")), qPrintable(it.filePath()));
        // Undone, the update can be installed again, whole.
        if (!committed) {
            QCOMPARE(runUpdater(), 0);
            QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray("new a"));
            QCOMPARE(confVersion(), QStringLiteral("1.0.1"));
        }
    }

    // A journal the install did not write is never acted on: not one
    // without the install's first line, and not one that names a file
    // outside the program folder, however it gets there. It is set aside.
    void hostileJournalsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<bool>("linkJournal");
        QTest::newRow("no first line") << QByteArray("N a.txt\n") << false;
        QTest::newRow("absolute") << journal("N OUTSIDE\n") << false;
        QTest::newRow("parent folder") << journal("N ../victim.txt\n") << false;
        QTest::newRow("empty name") << journal("N \nN a.txt\n") << false;
        QTest::newRow("dot part") << journal("N ./a.txt\n") << false;
        QTest::newRow("through a link") << journal("N away/victim.txt\n") << false;
        QTest::newRow("into the update cache") << journal("N tupdates/client/version\n") << false;
        QTest::newRow("unknown step") << journal("D a.txt\n") << false;
        QTest::newRow("journal is a link") << journal("N a.txt\n") << true;
    }
    void hostileJournalsAreRefused()
    {
        QFETCH(QByteArray, lines);
        QFETCH(bool, linkJournal);
        // A file beside the program folder, and a link inside it to there.
        const QString victim = m_folder + QStringLiteral("-outside/victim.txt");
        QVERIFY(writeBytes(victim, "keep me"));
        QVERIFY(QFile::link(QFileInfo(victim).path(), file(QStringLiteral("away"))));
        lines.replace("OUTSIDE", victim.toUtf8());
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/version")), "9"));
        const QString journalFile = file(QStringLiteral("tupdates/client/journal"));
        if (linkJournal) {
            QVERIFY(writeBytes(file(QStringLiteral("elsewhere.journal")), lines));
            QVERIFY(QFile::link(file(QStringLiteral("elsewhere.journal")), journalFile));
        } else {
            QVERIFY(writeBytes(journalFile, lines));
        }
        QCOMPARE(runUpdater(QStringLiteral("-recover")), 0);
        QCOMPARE(readBytes(victim), QByteArray("keep me"));
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray("old a"));
        QCOMPARE(readBytes(file(QStringLiteral("tupdates/client/version"))), QByteArray("9"));
        QVERIFY(QFileInfo::exists(file(QStringLiteral("Updater"))));
        QVERIFY(!QFileInfo::exists(journalFile) && !QFileInfo(journalFile).isSymLink());
        QVERIFY(QFileInfo(file(QStringLiteral("tupdates/client/journal.refused"))).exists()
                || QFileInfo(file(QStringLiteral("tupdates/client/journal.refused"))).isSymLink());
        QCOMPARE(confVersion(), QStringLiteral("1.0.0"));
    }

    // A rollback that cannot put an old file back (the disk is full) keeps
    // the backup and the journal, so the next start tries again and then
    // puts everything back.
    void rollbackThatCannotRestoreKeepsTheBackup()
    {
        const QByteArray big(20000, 'o');
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/backup/a.txt")), big));
        QVERIFY(writeBytes(file(QStringLiteral("a.txt")), "new a"));
        QVERIFY(writeBytes(file(QStringLiteral("lib/c.so")), "new c"));
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/journal")),
                           journal("B a.txt\nN lib/c.so\n")));
        {
            FileSizeLimit full(1000);  // the Updater inherits it: its copy of a.txt fails
            QCOMPARE(runUpdater(QStringLiteral("-recover")), 1);
        }
        QVERIFY(QFileInfo::exists(file(QStringLiteral("tupdates/client/journal"))));
        QCOMPARE(readBytes(file(QStringLiteral("tupdates/client/backup/a.txt"))), big);
        QCOMPARE(runUpdater(QStringLiteral("-recover")), 0);
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), big);
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("lib/c.so"))));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/journal"))));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/backup"))));
    }

    // While an install holds the lock, recovery waits for it: it never
    // works on a folder another install is changing.
    void recoveryWaitsForTheInstallLock()
    {
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/backup/a.txt")), "old a"));
        QVERIFY(writeBytes(file(QStringLiteral("a.txt")), "new a"));
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/journal")), journal("B a.txt\n")));
        InstallLock held(m_folder);
        QVERIFY(held.acquire(0));
        QProcess updater;
        updater.start(file(QStringLiteral("Updater")), {QStringLiteral("-recover")});
        QVERIFY(updater.waitForStarted());
        QVERIFY(!updater.waitForFinished(1500));
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray("new a"));
        held.release();
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitCode(), 0);
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray("old a"));
    }

    // An Updater run from the ready folder (elevated, when the program
    // folder would not take a new Updater) installs into the program folder.
    void updaterFromTheReadyFolderInstallsIntoTheProgramFolder()
    {
        prepareUpdate();
        const QString inReady = file(QStringLiteral("tupdates/client/ready/Updater"));
        QVERIFY(QFile::copy(file(QStringLiteral("Updater")), inReady));
        QProcess updater;
        updater.start(inReady, {QStringLiteral("-update")});
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitCode(), 0);
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray("new a"));
        QCOMPARE(confVersion(), QStringLiteral("1.0.1"));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/ready"))));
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
