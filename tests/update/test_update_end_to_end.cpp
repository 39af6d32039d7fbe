// The staged client as a user runs it, against the loopback web service:
// an HTML package is installed while the client runs and the page shows
// it; a client package is installed by the Updater after the client quits,
// and the Updater starts the client again.

#include "tests/support/client_process.h"
#include "tests/support/test_files.h"
#include "tests/support/x11_keys.h"
#include "tests/support/x11_windows.h"
#include "tests/update/update_fixtures.h"
#include "tools/update_service/update_service.h"
#include "update/package/client_install.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <X11/Xlib.h>

#include <signal.h>

namespace {

// Processes running a program from `folder` (the client the Updater starts
// is nobody's child here).
QList<qint64> processesIn(const QString& folder)
{
    QList<qint64> pids;
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    for (const QFileInfo& p :
         QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = p.fileName().toLongLong(&numeric);
        if (numeric
            && QFileInfo(p.absoluteFilePath() + QStringLiteral("/exe"))
                   .symLinkTarget()
                   .startsWith(prefix))
            pids << pid;
    }
    return pids;
}

// Ends whatever still runs from the folder when the test ends, so nothing
// outlives it.
// A client started from `folder` shows its window (within 30 s), whichever
// process that is (the Updater and a restart start new ones).
bool aClientWindowShows(const QString& folder)
{
    return waitUntil(
        [&] {
            for (qint64 pid : processesIn(folder))
                if (findProcessWindow(pid).viewable)
                    return true;
            return false;
        },
        30000);
}

struct FolderReaper
{
    QString folder;
    ~FolderReaper()
    {
        for (qint64 pid : processesIn(folder))
            ::kill(pid_t(pid), SIGKILL);
    }
};

// A copy of the program folder whose client trusts the test key, which
// signs the packages here (the staged client trusts the build's key, or
// none).
struct KeyedProgramFolder : ProgramFolder
{
    KeyedProgramFolder()
    {
        QFile::remove(executable());
        m_keyed = QFile::copy(QStringLiteral(TESK_TEST_KEYED_CLIENT), executable());
    }
    bool isValid() const { return ProgramFolder::isValid() && m_keyed; }

private:
    bool m_keyed = false;
};

QString offer(const QString& kinds, const QString& htmlUrl, const QString& clientUrl)
{
    return QStringLiteral(
               "{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"%1\",\"devicePackage\":\"%2\","
               "\"clientPackage\":\"%3\",\"firmwarePackage\":\"\"}}")
        .arg(kinds, htmlUrl, clientUrl);
}

// Clicks the dialog's "Update" / "Restart now" button once the update
// dialog of `pid` is on the screen.
bool clickDialogButton(qint64 pid)
{
    QRect dialog;
    if (!waitUntil([&] { return !(dialog = processWindowOfSize(pid, QSize(600, 380))).isEmpty(); },
                   30000))
        return false;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    QTest::qWait(300);  // painted and taking input
    // The button sits at (300, 190) on the page, the page at (10, 60).
    clickAt(d, dialog.x() + 340, dialog.y() + 262);
    XCloseDisplay(d);
    return true;
}

}  // namespace

class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT
    UpdateService m_service;
    QTemporaryDir m_packages;

    QString url(const QString& name) const
    {
        return m_service.baseUrl() + QStringLiteral("/packages/") + name;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.listen());
        m_service.packageFolder = m_packages.path();
        // Signed as the maker's service signs them, with the key the client
        // here trusts.
        m_service.signingKey = fixtures::testKey();
    }

    void htmlPackageIsShownAtOnce()
    {
        KeyedProgramFolder folder;
        QVERIFY(folder.isValid());
        FolderReaper reaper{folder.path()};
        // The new page says it is shown by writing into a profile document.
        const QByteArray page =
            "<!DOCTYPE html><html><body><p>version 5.1</p><script>"
            "cefQuery({request: JSON.stringify({funcname: 'modifyProfile', filePath: "
            "'view/xml/results.xml',"
            " xpath: '/results', attribute: 'shown', attributeValue: "
            "document.querySelector('p').textContent}),"
            " onSuccess: function () { cefQuery({request: JSON.stringify({funcname: 'savexml'}),"
            " onSuccess: function () {}, onFailure: function () {}}); }, onFailure: function () "
            "{}});"
            "</script></body></html>";
        QVERIFY(writeBytes(
            m_packages.filePath(QStringLiteral("html.upd")),
            fixtures::package(
                QStringLiteral("html"), QStringLiteral("5.1"),
                {{"html/index.html", page},
                 {"html/xml/results.xml", "<?xml version=\"1.0\"?>\n<results shown=\"\" />\n"}})));
        m_service.upgradeAnswer =
            offer(QStringLiteral("html"), url(QStringLiteral("html.upd")), QString()).toUtf8();

        ClientProcess client(folder);
        QProcessEnvironment env = folder.environment();
        env.insert(QStringLiteral("TESK_UPDATE_SERVICE"), m_service.baseUrl());
        client.process().setProcessEnvironment(env);
        client.start();
        QVERIFY(clickDialogButton(client.pid()));
        const QString results = folder.file(QStringLiteral("view/xml/results.xml"));
        QVERIFY(
            waitUntil([&] { return readBytes(results).contains("shown=\"version 5.1\""); }, 30000));
        QCOMPARE(readBytes(folder.file(QStringLiteral("view/index.html"))), page);
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("tupdates/html/ready"))));
        QCOMPARE(client.process().state(), QProcess::Running);
    }

    void clientPackageIsInstalledByTheUpdater()
    {
        KeyedProgramFolder folder;
        QVERIFY(folder.isValid());
        FolderReaper reaper{folder.path()};
        const QByteArray updater = readBytes(folder.file(QStringLiteral("Updater")));
        QVERIFY(!updater.isEmpty());
        QVERIFY(writeBytes(m_packages.filePath(QStringLiteral("client.upd")),
                           fixtures::package(QStringLiteral("client"), QStringLiteral("1.0.1"),
                                             {{"client/Updater", updater},
                                              {"client/release.txt", "1.0.1\n"},
                                              {"client/view/about.txt", "new client"}})));
        m_service.upgradeAnswer =
            offer(QStringLiteral("client"), QString(), url(QStringLiteral("client.upd"))).toUtf8();

        ClientProcess client(folder);
        QProcessEnvironment env = folder.environment();
        env.insert(QStringLiteral("TESK_UPDATE_SERVICE"), m_service.baseUrl());
        client.process().setProcessEnvironment(env);
        client.start();
        QVERIFY(clickDialogButton(client.pid()));  // "Update"
        // Ready: the version waits for the install.
        const QString conf = folder.file(QStringLiteral("Resources/profiles/conf.xml"));
        QVERIFY(waitUntil(
            [&] {
                return QFileInfo::exists(folder.file(QStringLiteral("tupdates/client/version")));
            },
            30000));
        QVERIFY(readBytes(conf).contains("version=\"1.0.0\""));
        QVERIFY(
            QFileInfo::exists(folder.file(QStringLiteral("tupdates/client/ready/release.txt"))));

        // The restarted client finds itself up to date.
        m_service.upgradeAnswer = "{\"code\":1}";
        QVERIFY(clickDialogButton(client.pid()));  // "Restart now"
        QVERIFY(client.waitForExit(30000));
        QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);

        // Installed once the ready folder has gone (files go in one by one).
        QVERIFY(waitUntil(
            [&] {
                return !QFileInfo::exists(folder.file(QStringLiteral("tupdates/client/ready")));
            },
            30000));
        QVERIFY(QFileInfo::exists(folder.file(QStringLiteral("release.txt"))));
        QCOMPARE(readBytes(folder.file(QStringLiteral("view/about.txt"))),
                 QByteArray("new client"));
        // Installed: now the configuration has the new version.
        QVERIFY(waitUntil([&] { return readBytes(conf).contains("version=\"1.0.1\""); }, 30000));
        QVERIFY(waitUntil(
            [&] {
                return !QFileInfo::exists(folder.file(QStringLiteral("tupdates/client/ready")));
            },
            30000));
        // The Updater started the client again, from the same folder.
        QVERIFY(aClientWindowShows(folder.path()));
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("tupdates/client/backup"))));
    }

    // The client's own start finishes or undoes what a killed Updater left:
    // here an install that had not committed, so the old files come back
    // and the client starts again from them.
    void clientStartUndoesAnInterruptedUpdate()
    {
        KeyedProgramFolder folder;
        QVERIFY(folder.isValid());
        FolderReaper reaper{folder.path()};
        const QByteArray page = readBytes(folder.file(QStringLiteral("view/index.html")));
        QVERIFY(writeBytes(folder.file(QStringLiteral("tupdates/client/backup/view/index.html")),
                           page));
        QVERIFY(writeBytes(folder.file(QStringLiteral("view/index.html")), "<p>half new</p>"));
        QVERIFY(writeBytes(folder.file(QStringLiteral("release.txt")), "1.0.1\n"));
        QVERIFY(writeBytes(folder.file(QStringLiteral("tupdates/client/journal")),
                           QByteArray(kInstallJournalHeader)
                               + "\nB view/index.html\nN view/index.html\nN release.txt\n"));

        // While the Updater holds the install lock, a start gives way: it
        // neither recovers nor shows a window, and ends at once.
        {
            InstallLock updaterHolds(folder.path());
            QVERIFY(updaterHolds.acquire(0));
            ClientProcess early(folder);
            early.start({QStringLiteral("-autostart")});
            QVERIFY(early.waitForExit(20000));
            QCOMPARE(early.process().exitCode(), 0);
            QCOMPARE(readBytes(folder.file(QStringLiteral("view/index.html"))),
                     QByteArray("<p>half new</p>"));
            QVERIFY(QFileInfo::exists(folder.file(QStringLiteral("tupdates/client/journal"))));
        }

        ClientProcess client(folder);
        client.start();
        QVERIFY(aClientWindowShows(folder.path()));
        QCOMPARE(readBytes(folder.file(QStringLiteral("view/index.html"))), page);
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("release.txt"))));
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("tupdates/client/journal"))));
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("tupdates/client/backup"))));
    }
};

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "test_update_end_to_end.moc"
