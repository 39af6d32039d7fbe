// The Updater in a program folder of its own: it installs the ready client,
// puts the old files back when an install fails or was interrupted, and
// starts the client again in every case; with administrator rights it acts
// only as the installed Updater of root's, on a package it checks itself.

#include "tests/support/client_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/test_files.h"
#include "tests/update/update_fixtures.h"
#include "update/package/client_install.h"
#include "update/package/elevated_install.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (stopAfter > 0)
            env.insert(QStringLiteral("TESK_UPDATER_STOP_AFTER"), QString::number(stopAfter));
        return runUpdater(QStringList{mode}, env);
    }
    int runUpdater(const QStringList& arguments,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess updater;
        updater.setProcessEnvironment(env);
        updater.start(file(QStringLiteral("Updater")), arguments);
        if (!updater.waitForFinished(30000))
            return -1;
        return updater.exitCode();
    }

    // The Updater that trusts the test key in place of the staged one.
    bool useKeyedUpdater()
    {
        const QString updater = file(QStringLiteral("Updater"));
        return QFile::remove(updater)
               && QFile::copy(QStringLiteral(TESK_TEST_KEYED_UPDATER), updater)
               && QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner
                                                     | QFile::ExeOwner | QFile::ReadGroup
                                                     | QFile::ExeGroup | QFile::ReadOther
                                                     | QFile::ExeOther);
    }
    // The update cache of the user who runs the client, apart from the
    // program folder's.
    QString userCache() const { return m_folder + QStringLiteral("-user/tupdates/client"); }
    // A signed client package: a.txt replaced, c.so new, the client new.
    static QByteArray clientPackage(const QString& version)
    {
        return fixtures::package(QStringLiteral("client"), version,
                                 {{QStringLiteral("client/a.txt"), "new a"},
                                  {QStringLiteral("client/lib/c.so"), "new c"},
                                  {QStringLiteral("client/tesk"),
                                   "#!/bin/sh\necho new > \"$(dirname \"$0\")/started\"\n"}});
    }

private slots:
    void initTestCase()
    {
        // What the tests make is written by this user alone, as an
        // install's files are.
        ::umask(022);
    }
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

    // A copy of the Updater in the update cache is not the installed one:
    // it does nothing (it would take the cache for the program folder, and
    // the cache is the user's to change).
    void updaterInTheUpdateCacheDoesNothing()
    {
        prepareUpdate();
        const QString inReady = file(QStringLiteral("tupdates/client/ready/Updater"));
        QVERIFY(QFile::copy(file(QStringLiteral("Updater")), inReady));
        QVERIFY(
            QFile::setPermissions(inReady, QFile::permissions(file(QStringLiteral("Updater")))));
        for (const QString& mode : {QStringLiteral("-update"), QStringLiteral("-recover")}) {
            QProcess updater;
            updater.start(inReady, {mode});
            QVERIFY(updater.waitForFinished(30000));
            QCOMPARE(updater.exitCode(), 2);
        }
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray("old a"));
        QCOMPARE(confVersion(), QStringLiteral("1.0.0"));
        QVERIFY(QFileInfo::exists(file(QStringLiteral("tupdates/client/ready/a.txt"))));
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("started"))));
    }

    // With administrator rights the Updater installs only what it checked
    // itself: the user's package copied into root's own folder, its
    // signature, kind and version checked there with the key built into the
    // Updater. A ready folder the user left is never what is installed, a
    // package that fails the check changes nothing, and the client is not
    // started with the rights.
    void elevatedInstallChecksThePackageItself_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<bool>("installs");
        QTest::newRow("a newer client") << "good" << true;
        QTest::newRow("a byte changed") << "changed" << false;
        QTest::newRow("an older client") << "old" << false;
        QTest::newRow("a page package") << "html" << false;
    }
    void elevatedInstallChecksThePackageItself()
    {
        QFETCH(QString, package);
        QFETCH(bool, installs);
        if (::geteuid() != 0)
            QSKIP("only root's files are trusted with administrator rights");
        QVERIFY(useKeyedUpdater());
        const QString unsafe = unprotectedReason(file(QStringLiteral("Updater")));
        if (!unsafe.isEmpty())
            QSKIP(qPrintable(QStringLiteral("the test's folders are not root's alone: ") + unsafe));
        QByteArray bytes = clientPackage(QStringLiteral("1.0.1"));
        if (package == QLatin1String("changed"))
            bytes[bytes.size() - 10] = char(bytes.at(bytes.size() - 10) ^ 0x40);
        else if (package == QLatin1String("old"))
            bytes = clientPackage(QStringLiteral("0.9"));
        else if (package == QLatin1String("html"))
            bytes = fixtures::package(QStringLiteral("html"), QStringLiteral("1.0.1"),
                                      {{QStringLiteral("html/a.txt"), "new a"}});
        const QString userPackage = userCache() + QStringLiteral("/package");
        QVERIFY(writeBytes(userPackage, bytes));
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/ready/a.txt")), "the user's a"));
        QVERIFY(writeBytes(file(QStringLiteral("tupdates/client/ready/evil.so")), "the user's"));

        QCOMPARE(runUpdater({QStringLiteral("-install-package"), userPackage}), installs ? 0 : 1);
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))),
                 QByteArray(installs ? "new a" : "old a"));
        QCOMPARE(QFileInfo::exists(file(QStringLiteral("lib/c.so"))), installs);
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("evil.so"))));
        QCOMPARE(confVersion(), installs ? QStringLiteral("1.0.1") : QStringLiteral("1.0.0"));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/ready"))));
        QCOMPARE(QDir(file(QStringLiteral("tupdates/client")))
                     .entryList({QStringLiteral("elevated-*")}, QDir::AllEntries),
                 QStringList());
        QCOMPARE(readBytes(userPackage), bytes);  // read, not taken
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("started"))));
    }

    // An Updater that anyone but root could have changed acts on nothing
    // with administrator rights, however good the package.
    void changeableUpdaterIsNotTrustedWithRights()
    {
        QVERIFY(useKeyedUpdater());
        QVERIFY(QFile::setPermissions(file(QStringLiteral("Updater")),
                                      QFile::permissions(file(QStringLiteral("Updater")))
                                          | QFile::WriteGroup | QFile::WriteOther));
        const QString userPackage = userCache() + QStringLiteral("/package");
        QVERIFY(writeBytes(userPackage, clientPackage(QStringLiteral("1.0.1"))));
        QProcess updater;
        updater.start(file(QStringLiteral("Updater")),
                      {QStringLiteral("-install-package"), userPackage});
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitCode(), 1);
        QVERIFY2(updater.readAllStandardError().contains("not acting with administrator rights"),
                 "refused for the Updater itself");
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray("old a"));
        QCOMPARE(confVersion(), QStringLiteral("1.0.0"));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("tupdates/client/ready"))));
    }

    // The whole road without the rights to begin with: the installed
    // Updater waits for the client, asks pkexec (here a stand-in that
    // records what it is asked and runs it as this user) to run itself on
    // the kept package, then starts the client again without the rights.
    // Root's files pass, and the update is installed; anyone else's Updater
    // does not even ask, and the old client starts again.
    void elevatedUpdateAsksPkexecForTheInstalledUpdater()
    {
        QVERIFY(useKeyedUpdater());
        const QString bin = m_folder + QStringLiteral("-bin");
        QVERIFY(writeBytes(bin + QStringLiteral("/pkexec"),
                           "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/asked\"\nexec \"$@\"\n"));
        QVERIFY(QFile::setPermissions(bin + QStringLiteral("/pkexec"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString userPackage = userCache() + QStringLiteral("/package");
        QVERIFY(writeBytes(userPackage, clientPackage(QStringLiteral("1.0.1"))));
        QVERIFY(writeBytes(userCache() + QStringLiteral("/ready/a.txt"), "new a"));
        const bool trusted =
            ::geteuid() == 0 && unprotectedReason(file(QStringLiteral("Updater"))).isEmpty();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"),
                   bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        QCOMPARE(runUpdater({QStringLiteral("-update-elevated"), userPackage}, env),
                 trusted ? 0 : 1);
        QCOMPARE(readBytes(bin + QStringLiteral("/asked")),
                 trusted
                     ? (QFileInfo(file(QStringLiteral("Updater"))).canonicalFilePath()
                        + QStringLiteral(" -install-package ") + userPackage + QLatin1Char('\n'))
                           .toUtf8()
                     : QByteArray());
        QCOMPARE(readBytes(file(QStringLiteral("a.txt"))), QByteArray(trusted ? "new a" : "old a"));
        QCOMPARE(confVersion(), trusted ? QStringLiteral("1.0.1") : QStringLiteral("1.0.0"));
        // The user's copy is spent once it is installed.
        QCOMPARE(QFileInfo::exists(userCache()), !trusted);
        QVERIFY(waitUntil(
            [&] {
                return readBytes(file(QStringLiteral("started")))
                       == (trusted ? "new\n" : "started\n");
            },
            10000));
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
