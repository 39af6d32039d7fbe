// The update flow inside a running application object, against the loopback
// web service: the downloader's resume rules and every fault of the
// service, the check's answers, and the dialog that downloads and installs.

#include "base/client_configuration.h"
#include "base/program_paths.h"
#include "base/ui_texts.h"
#include "base/user_folders.h"
#include "platform/platform.h"
#include "tests/support/client_process.h"
#include "tests/support/peak_memory.h"
#include "tests/support/program_folder_test_main.h"
#include "tests/support/recording_shell.h"
#include "tests/support/test_files.h"
#include "tests/update/update_fixtures.h"
#include "tools/update_service/update_service.h"
#include "update/ps_update_downloader.h"
#include "update/update_cache.h"
#include "update/update_check.h"
#include "update/update_dialog.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

QString cacheFile(const QString& relative)
{
    return baseDir() + QStringLiteral("tupdates/") + relative;
}

// What one downloader did, start to end.
struct DownloadRun
{
    bool finished = false;  // downLoadFinished
    bool failed = false;    // downLoadFailed
    bool unpacked = false;  // unpressFinished
    QString refused;        // packageRefused
    QString explained;      // failureExplained
    QString version;
    QList<qint64> progress;
};

// Every file below the program folder with its size, outside the update
// cache and the log: what a fault must not touch.
QMap<QString, qint64> filesOutsideCache()
{
    QMap<QString, qint64> files;
    QDirIterator it(baseDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString relative = f.mid(baseDir().size());
        if (!relative.startsWith(QLatin1String("tupdates/")) && relative != QLatin1String("web.log")
            && !relative.startsWith(QLatin1String("libhx.state")))
            files.insert(relative, QFileInfo(f).size());
    }
    return files;
}

// Calls `act` with the update dialog once it runs modally (the check runs
// it inside its reply handler, so only a timer gets there).
class ModalWatcher : public QObject
{
public:
    explicit ModalWatcher(std::function<void(updateDlg*)> act)
        : m_act(std::move(act))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* dialog = qobject_cast<updateDlg*>(QApplication::activeModalWidget())) {
                m_timer.stop();
                seen = true;
                page = dialog->pages()->currentIndex();
                m_act(dialog);
            }
        });
        m_timer.start(20);
    }
    bool seen = false;
    int page = -1;

private:
    std::function<void(updateDlg*)> m_act;
    QTimer m_timer;
};

}  // namespace

class TestUpdateFlow : public QObject
{
    Q_OBJECT
    UpdateService m_service;
    QTemporaryDir m_packages;

    QString packageUrl(const QString& name) const
    {
        return m_service.baseUrl() + QStringLiteral("/packages/") + name;
    }
    void servePackage(const QString& name, const QByteArray& bytes)
    {
        QVERIFY(writeBytes(m_packages.filePath(name), bytes));
    }

    // Runs one downloader to its end (unpacked, failed, or finished and
    // unpacking refused) and tears it down.
    // `ended` says when a run that emits nothing at all is over.
    DownloadRun download(const QString& kind, const QString& url,
                         std::function<void(PsUpdateDownloader*)> before = {},
                         std::function<bool()> ended = {})
    {
        DownloadRun run;
        auto* thread = new QThread;
        auto* downloader = new PsUpdateDownloader(thread, url, kind, fixtures::testPublicKey());
        if (before)
            before(downloader);
        connect(downloader, &PsUpdateDownloader::finishPart, this,
                [&](qint64 got, qint64) { run.progress << got; });
        connect(downloader, &PsUpdateDownloader::downLoadFinished, this,
                [&] { run.finished = true; });
        connect(downloader, &PsUpdateDownloader::downLoadFailed, this, [&] { run.failed = true; });
        connect(downloader, &PsUpdateDownloader::unpressFinished, this, [&](const QString& v) {
            run.unpacked = true;
            run.version = v;
        });
        connect(downloader, &PsUpdateDownloader::packageRefused, this,
                [&](const QString& why) { run.refused = why; });
        connect(downloader, &PsUpdateDownloader::failureExplained, this,
                [&](const QString& why) { run.explained = why; });
        thread->start();
        waitUntil(
            [&] {
                return run.unpacked || run.failed || !run.refused.isEmpty()
                       || (run.finished && !ended) || (ended && ended());
            },
            30000);
        // Unpacking runs on the downloader's thread right after downLoadFinished;
        // deleting the downloader there waits for it.
        QMetaObject::invokeMethod(
            downloader, [downloader] { delete downloader; }, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
        delete thread;
        QCoreApplication::processEvents();  // the signals queued before the delete
        return run;
    }

    // A quiet check whose answer offers the kinds in `deployment` ("html.upd"
    // as the page package, "client.upd" as the client's); the dialog's
    // install button is pressed. True once the dialog has closed.
    bool takeOffer(const char* deployment)
    {
        m_service.upgradeAnswer =
            QStringLiteral("{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"%1\","
                           "\"devicePackage\":\"%2\",\"clientPackage\":\"%3\"}}")
                .arg(QLatin1String(deployment), packageUrl(QStringLiteral("html.upd")),
                     packageUrl(QStringLiteral("client.upd")))
                .toUtf8();
        bool closed = false;
        ModalWatcher watcher([&](updateDlg* dialog) {
            connect(dialog, &QDialog::accepted, this, [&] { closed = true; });
            dialog->findChild<QPushButton*>(QStringLiteral("uninstallButton"))->click();
        });
        g_application->runUpdateCheck(false);
        return waitUntil([&] { return closed; }, 30000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.listen());
        m_service.packageFolder = m_packages.path();
        // The test key stands for the maker's: the packages here are signed
        // with its secret half.
        g_application->setUpdateSource({m_service.baseUrl(), fixtures::testPublicKey()});
    }
    void init()
    {
        m_service.fault = UpdateService::Fault::None;
        m_service.faultPackage.clear();
        m_service.requests.clear();
        QDir(baseDir() + QStringLiteral("tupdates")).removeRecursively();
    }

    void outputFileNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("query") << QStringLiteral("http://h/pkg/client.upd?x=1")
                               << QStringLiteral("client.upd");
        QTest::newRow("plain") << QStringLiteral("http://h/a/html.upd")
                               << QStringLiteral("html.upd");
        QTest::newRow("folder") << QStringLiteral("http://h/pkg/") << QStringLiteral("tupdate-");
        // The install's own names, and names that are no plain file name,
        // are never taken: the package lands beside them, not on them.
        for (const char* own : {"journal", "version", "ready", "backup", "temp", "journal.Xy12ab",
                                ".hidden", "..", "a%0Ab\\c", "x;y"})
            QTest::addRow("saved apart: %s", own)
                << QStringLiteral("http://h/pkg/") + QLatin1String(own)
                << QStringLiteral("tupdate-");
    }
    void outputFileNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        const QString got = PsUpdateDownloader::safeOutputFileName(url);
        if (name.endsWith(QLatin1Char('-'))) {
            QVERIFY2(QRegularExpression(QStringLiteral("^tupdate-\\d+$")).match(got).hasMatch(),
                     qPrintable(got));
        } else {
            QCOMPARE(got, name);
        }
    }

    // A partial file is cut to a multiple of 102,400 bytes and the rest is
    // asked for; the result is a whole, verified package.
    void resumesAPartialFile_data()
    {
        QTest::addColumn<int>("partial");
        QTest::addColumn<int>("kept");
        QTest::newRow("250000 bytes") << 250000 << 204800;
        QTest::newRow("50000 bytes") << 50000 << 0;
        QTest::newRow("exactly 204800") << 204800 << 204800;
        QTest::newRow("none") << 0 << 0;
    }
    void resumesAPartialFile()
    {
        QFETCH(int, partial);
        QFETCH(int, kept);
        const QByteArray package =
            fixtures::package(QStringLiteral("client"), QStringLiteral("1.0.1"),
                              {{"pkg/lib/big.so", fixtures::noise(400000, 1)}});
        servePackage(QStringLiteral("client.upd"), package);
        QDir().mkpath(cacheFile(QStringLiteral("client")));
        if (partial)
            QVERIFY(
                writeBytes(cacheFile(QStringLiteral("client/client.upd")), package.left(partial)));
        QVERIFY(writeBytes(cacheFile(QStringLiteral("stray.bin")), "left over"));
        QVERIFY(writeBytes(cacheFile(QStringLiteral("client/old.upd")), "older package"));

        qint64 prepared = -1;
        const DownloadRun run =
            download(QStringLiteral("client"), packageUrl(QStringLiteral("client.upd")),
                     [&](PsUpdateDownloader* d) { prepared = QFileInfo(d->outputPath()).size(); });
        QCOMPARE(prepared, qint64(kept));
        QCOMPARE(m_service.requests,
                 QStringList{QStringLiteral("GET /packages/client.upd | bytes=%1-").arg(kept)});
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("stray.bin"))));
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("client/old.upd"))));
        QVERIFY(run.finished && run.unpacked);
        QCOMPARE(run.version, QStringLiteral("1.0.1"));
        QVERIFY(!run.progress.isEmpty());
        QCOMPARE(run.progress.last(),
                 qint64(package.size() - kept));  // progress covers the requested part
        QCOMPARE(readBytes(cacheFile(QStringLiteral("client/ready/lib/big.so"))).size(), 400000);
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("client/client.upd"))));
    }

    // Each fault of the service ends in its state, and nothing outside the
    // update cache changes.
    void serviceFaults()
    {
        const QByteArray package =
            fixtures::package(QStringLiteral("client"), QStringLiteral("2.0"),
                              {{"pkg/a.bin", fixtures::noise(300000, 2)}});
        servePackage(QStringLiteral("client.upd"), package);
        const QMap<QString, qint64> before = filesOutsideCache();
        const QString partialFile = cacheFile(QStringLiteral("client/client.upd"));

        // Dropped midway: a failure, and the partial file stays for next time.
        m_service.fault = UpdateService::Fault::DropAfter;
        m_service.faultBytes = 250000;
        DownloadRun run =
            download(QStringLiteral("client"), packageUrl(QStringLiteral("client.upd")));
        QVERIFY(run.failed && !run.unpacked);
        QVERIFY(QFileInfo(partialFile).size() > 0);
        QCOMPARE(readBytes(partialFile), package.left(int(QFileInfo(partialFile).size())));

        // The next attempt resumes at 204800 and completes.
        m_service.fault = UpdateService::Fault::None;
        m_service.requests.clear();
        run = download(QStringLiteral("client"), packageUrl(QStringLiteral("client.upd")));
        QCOMPARE(m_service.requests,
                 QStringList{QStringLiteral("GET /packages/client.upd | bytes=204800-")});
        QVERIFY(run.unpacked);
        QVERIFY(QFileInfo::exists(cacheFile(QStringLiteral("client/ready/a.bin"))));

        // A server that ignores Range appends the whole package to the
        // partial one: the check refuses it and the cache is wiped.
        QDir(cacheFile(QStringLiteral("client"))).removeRecursively();
        QDir().mkpath(cacheFile(QStringLiteral("client")));
        QVERIFY(writeBytes(partialFile, package.left(204800)));
        m_service.fault = UpdateService::Fault::IgnoreRange;
        run = download(QStringLiteral("client"), packageUrl(QStringLiteral("client.upd")));
        QVERIFY(run.finished && !run.unpacked);
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("client"))));

        // HTTP 500: the cache is wiped and the failure reported.
        QDir().mkpath(cacheFile(QStringLiteral("client")));
        QVERIFY(writeBytes(partialFile, package.left(204800)));
        m_service.fault = UpdateService::Fault::ServerError;
        run = download(QStringLiteral("client"), packageUrl(QStringLiteral("client.upd")));
        QVERIFY(run.failed && !run.unpacked);
        QVERIFY(!QFileInfo::exists(partialFile));

        // 416 to a resume of an incomplete file: what is on disk is unpacked,
        // fails its check, and goes.
        QDir().mkpath(cacheFile(QStringLiteral("client")));
        QVERIFY(writeBytes(partialFile, package.left(204800)));
        m_service.fault = UpdateService::Fault::Always416;
        run = download(QStringLiteral("client"), packageUrl(QStringLiteral("client.upd")), {},
                       [&] { return !QFileInfo::exists(partialFile); });
        QVERIFY(!run.unpacked && !run.failed);
        QVERIFY(!QFileInfo::exists(partialFile));

        // A slow server: progress in many steps, then a whole package.
        m_service.fault = UpdateService::Fault::Trickle;
        m_service.faultBytes = 8192;
        run = download(QStringLiteral("client"), packageUrl(QStringLiteral("client.upd")));
        QVERIFY(run.unpacked);
        QVERIFY(run.progress.size() > 3);
        QVERIFY(std::is_sorted(run.progress.begin(), run.progress.end()));

        QCOMPARE(filesOutsideCache(), before);
    }

    // A hostile server exhausts neither memory nor disk, and cannot hold a
    // download open: each case fails, and what it sent is deleted (a stall
    // keeps its bytes for a resume).
    void hostileServer_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<qint64>("faultBytes");
        QTest::addColumn<int>("faultStatus");
        QTest::addColumn<QString>("url");         // empty: the package's
        QTest::addColumn<qint64>("partialKept");  // bytes kept for a resume, -1: none
        QTest::addColumn<QString>("explained");   // what the dialog is told, beyond "the network"
        QTest::newRow("announces 10 GiB")
            << int(UpdateService::Fault::HugeLength) << (qint64(10) << 30) << 200 << QString()
            << qint64(-1) << QString();
        QTest::newRow("sends without end") << int(UpdateService::Fault::Endless) << qint64(0) << 200
                                           << QString() << qint64(-1) << QString();
        // An answer with no package in it is dropped unread, however much
        // it brings.
        QTest::newRow("error page without end") << int(UpdateService::Fault::Endless) << qint64(0)
                                                << 500 << QString() << qint64(-1) << QString();
        QTest::newRow("redirect without end") << int(UpdateService::Fault::Endless) << qint64(0)
                                              << 302 << QString() << qint64(-1) << QString();
        QTest::newRow("stalls") << int(UpdateService::Fault::Stall) << qint64(150000) << 200
                                << QString() << qint64(150000)
                                << QStringLiteral("the connection is too slow: nothing arrived");
        // A byte now and then keeps a stall timer alive; the floor on the
        // rate ends it.
        QTest::newRow("trickles") << int(UpdateService::Fault::Trickle) << qint64(1) << 200
                                  << QString() << qint64(0)
                                  << QStringLiteral("the connection is too slow: less than");
        QTest::newRow("file address")
            << int(UpdateService::Fault::None) << qint64(0) << 200
            << QStringLiteral("file:///etc/passwd") << qint64(-1) << QString();
        QTest::newRow("ftp address")
            << int(UpdateService::Fault::None) << qint64(0) << 200
            << QStringLiteral("ftp://127.0.0.1/client.upd") << qint64(-1) << QString();
    }
    void hostileServer()
    {
        QFETCH(int, fault);
        QFETCH(qint64, faultBytes);
        QFETCH(int, faultStatus);
        QFETCH(QString, url);
        QFETCH(qint64, partialKept);
        QFETCH(QString, explained);
        servePackage(QStringLiteral("client.upd"),
                     fixtures::package(QStringLiteral("client"), QStringLiteral("2.0"),
                                       {{"pkg/a.bin", fixtures::noise(300000, 4)}}));
        m_service.fault = UpdateService::Fault(fault);
        m_service.faultBytes = faultBytes;
        m_service.faultStatus = faultStatus;
        m_service.faultIntervalMs = 100;
        const bool measured = resetPeakMemory();
        const qint64 peakBefore = peakMemoryKiB();
        QElapsedTimer clock;
        clock.start();
        const DownloadRun run =
            download(QStringLiteral("client"),
                     url.isEmpty() ? packageUrl(QStringLiteral("client.upd")) : url,
                     [](PsUpdateDownloader* d) {
                         d->setLimits({qint64(1) << 20, 800, 2000, 1000});
                     });
        m_service.faultStatus = 200;
        m_service.faultIntervalMs = 10;
        QVERIFY(run.failed && !run.unpacked);
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY2(run.explained.startsWith(explained), qPrintable(run.explained));
        if (measured)
            QVERIFY2(
                peakMemoryKiB() - peakBefore < 16 * 1024,
                qPrintable(
                    QStringLiteral("memory grew by %1 KiB").arg(peakMemoryKiB() - peakBefore)));
        const QString partial = cacheFile(QStringLiteral("client/client.upd"));
        QCOMPARE(QFileInfo::exists(partial), partialKept >= 0);
        if (partialKept > 0)
            QCOMPARE(QFileInfo(partial).size(), partialKept);
        if (!url.isEmpty())
            QVERIFY(m_service.requests.isEmpty());
    }

    // A signed package that is not what was asked for is refused, deleted,
    // and said so; nothing else changes.
    void refusedPackages_data()
    {
        QTest::addColumn<QString>("kind");     // what the package is signed as
        QTest::addColumn<QString>("version");  // installed: client 1.0.0, page 1.0.0
        QTest::addColumn<QString>("reason");
        QTest::newRow("client package offered as a page")
            << "client"
            << "9.0"
            << "Update Error: a 'client' package was offered as 'html'";
        QTest::newRow("replay of the installed version")
            << "html"
            << "1.0.0"
            << "Update Error: package version 1.0.0 is not newer than the installed 1.0.0";
        QTest::newRow("replay of an older version")
            << "html"
            << "0.9"
            << "Update Error: package version 0.9 is not newer than the installed 1.0.0";
    }
    void refusedPackages()
    {
        QFETCH(QString, kind);
        QFETCH(QString, version);
        QFETCH(QString, reason);
        QFile::remove(programPath(QString::fromLatin1(kPageVersionFile)));
        servePackage(QStringLiteral("html.upd"),
                     fixtures::package(kind, version, {{"html/index.html", "<p>old</p>"}}));
        const QMap<QString, qint64> before = filesOutsideCache();
        const DownloadRun run =
            download(QStringLiteral("html"), packageUrl(QStringLiteral("html.upd")));
        QVERIFY(!run.unpacked);
        QCOMPARE(run.refused, reason);
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("html"))));
        QCOMPARE(filesOutsideCache(), before);
    }

    // A failed page download leaves a client update that is ready alone.
    void failedPageKeepsAReadyClient()
    {
        QVERIFY(writeBytes(cacheFile(QStringLiteral("client/ready/tesk")), "new client"));
        servePackage(QStringLiteral("html.upd"),
                     fixtures::package(QStringLiteral("html"), QStringLiteral("7.0"),
                                       {{"html/index.html", "<p>7</p>"}}));
        m_service.fault = UpdateService::Fault::ServerError;
        QVERIFY(download(QStringLiteral("html"), packageUrl(QStringLiteral("html.upd"))).failed);
        m_service.fault = UpdateService::Fault::None;
        servePackage(QStringLiteral("html.upd"),
                     "not a package at all, but long enough to be one "
                     "if only length counted .........................."
                     ".......................................................");
        QVERIFY(!download(QStringLiteral("html"), packageUrl(QStringLiteral("html.upd")))
                     .refused.isEmpty());
        QCOMPARE(readBytes(cacheFile(QStringLiteral("client/ready/tesk"))),
                 QByteArray("new client"));
    }

    // An answer larger than the check reads is cut off: no dialog, and the
    // client is none the worse.
    void oversizedAnswerIsCutOff()
    {
        m_service.upgradeAnswer =
            "{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"html\",\"pad\":\""
            + QByteArray(4 << 20, 'x') + "\"}}";
        ModalWatcher watcher([](updateDlg* dialog) { dialog->reject(); });
        g_application->runUpdateCheck(true);
        QVERIFY(waitUntil([&] { return !m_service.requests.isEmpty(); }));
        QTest::qWait(500);
        QVERIFY(!watcher.seen);
        m_service.upgradeAnswer = "{\"code\":1}";
    }

    // A complete package on disk and a server that answers 416 to its
    // resume: unpacked straight away, nothing downloaded.
    void rangeNotSatisfiableUnpacksTheFileOnDisk()
    {
        const QByteArray package =
            fixtures::packageOfSize(QStringLiteral("html"), QStringLiteral("3.0"), 204800);
        QCOMPARE(package.size(), 204800);
        QDir().mkpath(cacheFile(QStringLiteral("html")));
        QVERIFY(writeBytes(cacheFile(QStringLiteral("html/html.upd")), package));
        servePackage(QStringLiteral("html.upd"),
                     package);  // the real service answers 416 past the end
        const DownloadRun run =
            download(QStringLiteral("html"), packageUrl(QStringLiteral("html.upd")));
        QCOMPARE(m_service.requests,
                 QStringList{QStringLiteral("GET /packages/html.upd | bytes=204800-")});
        QVERIFY(run.unpacked && !run.failed);
        QCOMPARE(run.version, QStringLiteral("3.0"));
    }

    // What each answer of the service leads to, quietly and interactively.
    void checkAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<int>("page");  // the dialog's page, -1: no dialog
        QTest::addColumn<bool>("found");
        QTest::newRow("up to date, quiet") << QByteArray("{\"code\":1}") << false << -1 << false;
        QTest::newRow("up to date, asked") << QByteArray("{\"code\":1}") << true << 2 << false;
        QTest::newRow("offer") << QByteArray(
            "{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"html\"}}")
                               << false << 0 << true;
        QTest::newRow("type 1") << QByteArray(
            "{\"code\":0,\"ret\":{\"type\":\"1\",\"deployment\":\"html\"}}")
                                << true << -1 << true;
        QTest::newRow("no deployment")
            << QByteArray("{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"\"}}") << true << -1
            << true;
        QTest::newRow("code as text") << QByteArray("{\"code\":\"1\"}") << true << -1 << false;
        QTest::newRow("other code") << QByteArray("{\"code\":7}") << true << -1 << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << true << -1 << false;
    }
    void checkAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, interactive);
        QFETCH(int, page);
        QFETCH(bool, found);
        m_service.upgradeAnswer = answer;
        ModalWatcher watcher([](updateDlg* dialog) { dialog->reject(); });
        g_application->runUpdateCheck(interactive);
        bool emitted = false;
        connect(g_application->updateCheck(), &UpdateCheck::FindNewVersion, this,
                [&] { emitted = true; });
        QVERIFY(waitUntil([&] { return !m_service.requests.isEmpty(); }));
        // The device list is the simulated mouse; the variables go in name order.
        QCOMPARE(m_service.requests.first(),
                 QStringLiteral(
                     "GET "
                     "/api/system/"
                     "upgrade?deviceid=HX-M1&fwversion=1.2.0&noencrypt=1&test=1&version=1.0.0 | "));
        QTest::qWait(page < 0 ? 400 : 0);
        QVERIFY(waitUntil([&] { return page < 0 || watcher.seen; }));
        QCOMPARE(watcher.seen ? watcher.page : -1, page);
        QCOMPARE(emitted, found);
    }

    // The check's line names "updatesystem" and carries the answer; it is
    // written once the check is over.
    void checkLogsTheAnswer()
    {
        m_service.upgradeAnswer = "{\"code\":1,\"note\":\"logged\"}";
        g_application->runUpdateCheck(false);
        QByteArray log;
        QVERIFY(waitUntil([&] {
            log = readBytes(QStringLiteral("web.log"));
            return log.contains("{\"code\":1,\"note\":\"logged\"}");
        }));
        const int answer = log.indexOf("{\"code\":1,\"note\":\"logged\"}");
        const int lineStart = log.lastIndexOf('\n', answer) + 1;
        QVERIFY(log.mid(lineStart, answer - lineStart).contains(":INFO:updatesystem("));
    }

    // A build without an update key asks the service nothing and offers
    // nothing, quietly or asked for.
    void noKeyNoCheck()
    {
        m_service.upgradeAnswer = "{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"html\"}}";
        const UpdateSource keyed = g_application->updateSource();
        g_application->setUpdateSource({keyed.serviceBase, QByteArray()});
        ModalWatcher watcher([](updateDlg* dialog) { dialog->reject(); });
        g_application->runUpdateCheck(false);
        g_application->runUpdateCheck(true);
        QTest::qWait(400);
        g_application->setUpdateSource(keyed);
        QVERIFY(m_service.requests.isEmpty());
        QVERIFY(!watcher.seen);
    }

    // A second check while the first one's dialog is open leaves that
    // dialog alone.
    void secondCheckKeepsTheOpenDialog()
    {
        m_service.upgradeAnswer = "{\"code\":1}";
        UpdateCheck* first = nullptr;
        bool stillOpen = false;
        ModalWatcher watcher([&](updateDlg* dialog) {
            g_application->runUpdateCheck(true);
            QTest::qWait(200);
            stillOpen = dialog->isVisible() && g_application->updateCheck() == first;
            dialog->reject();
        });
        g_application->runUpdateCheck(true);
        first = g_application->updateCheck();
        QVERIFY(waitUntil([&] { return watcher.seen; }));
        QVERIFY(stillOpen);
    }

    // "html," has an empty second kind that does nothing; the HTML package
    // is installed over view/ and the dialog closes.
    void htmlUpdateInstallsIntoTheView()
    {
        servePackage(
            QStringLiteral("html.upd"),
            fixtures::package(QStringLiteral("html"), QStringLiteral("5.1"),
                              {{"html/index.html", "<p>new page</p>"}, {"html/js/new.js", "1;"}}));
        QVERIFY(takeOffer("html,"));
        QCOMPARE(readBytes(baseDir() + QStringLiteral("view/index.html")),
                 QByteArray("<p>new page</p>"));
        QCOMPARE(readBytes(baseDir() + QStringLiteral("view/js/new.js")), QByteArray("1;"));
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("html/ready"))));
        for (const QString& r : m_service.requests)
            QVERIFY2(!r.contains(QLatin1String("client.upd")), qPrintable(r));
    }

    // An installed copy: the system updates the program, so a client
    // package is not offered; a page package lands in the user's data
    // folder on a copy of the shipped page, and the page is shown from there.
    void installedCopyTakesPageUpdatesIntoTheUserFolder()
    {
        QTemporaryDir user;
        const QString program = exeDir();
        const QString marker = program + QLatin1String(kInstalledMarker);
        QVERIFY(writeBytes(marker, "installed"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(user.filePath(QStringLiteral("data"))));
        qputenv("XDG_STATE_HOME", QFile::encodeName(user.filePath(QStringLiteral("state"))));
        const ProgramFolders folders = settleProgramFolders(program);
        auto restore = qScopeGuard([&] {
            QFile::remove(marker);
            settleProgramFolders(program);
            qunsetenv("XDG_DATA_HOME");
            qunsetenv("XDG_STATE_HOME");
        });
        const QString data = user.filePath(QStringLiteral("data/tesk/"));
        QCOMPARE(folders.base, data);
        QCOMPARE(pageFolder() + QLatin1Char('/'), program);
        const QByteArray shippedPage = readBytes(program + QStringLiteral("view/index.html"));
        const QByteArray shippedStyle = readBytes(program + QStringLiteral("view/css/app.css"));
        QVERIFY(!shippedStyle.isEmpty());

        servePackage(QStringLiteral("html.upd"),
                     fixtures::package(QStringLiteral("html"), QStringLiteral("5.2"),
                                       {{"html/index.html", "<p>user's page</p>"}}));
        QVERIFY(takeOffer("client,html"));
        QCOMPARE(readBytes(data + QStringLiteral("view/index.html")),
                 QByteArray("<p>user's page</p>"));
        QCOMPARE(readBytes(data + QStringLiteral("view/css/app.css")), shippedStyle);
        QCOMPARE(readBytes(program + QStringLiteral("view/index.html")), shippedPage);
        QCOMPARE(pageFolder() + QLatin1Char('/'), data);
        for (const QString& r : m_service.requests)
            QVERIFY2(!r.contains(QLatin1String("client.upd")), qPrintable(r));

        // Only a client package on offer: nothing to offer at all.
        m_service.upgradeAnswer = "{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"client\"}}";
        ModalWatcher none([](updateDlg* dialog) { dialog->reject(); });
        m_service.requests.clear();
        g_application->runUpdateCheck(true);
        QVERIFY(waitUntil([&] { return !m_service.requests.isEmpty(); }));
        QTest::qWait(400);
        QVERIFY(!none.seen);
    }

    // A folder of the new page that cannot be read fails the install: it
    // must not count as empty and leave a page with parts missing.
    void unreadablePageFolderFailsTheInstall()
    {
        QVERIFY(writeBytes(cacheFile(QStringLiteral("html/ready/index.html")), "<p>6</p>"));
        QVERIFY(writeBytes(cacheFile(QStringLiteral("html/ready/js/app.js")), "6;"));
        QFile::setPermissions(cacheFile(QStringLiteral("html/ready/js")), QFile::Permissions());
        if (QDir(cacheFile(QStringLiteral("html/ready/js"))).isReadable()) {
            QFile::setPermissions(cacheFile(QStringLiteral("html/ready/js")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("every folder is readable for this user (running as root)");
        }
        const QByteArray page = readBytes(baseDir() + QStringLiteral("view/index.html"));
        QVERIFY(!installHtmlPackage(QStringLiteral("6.0")));
        QCOMPARE(readBytes(baseDir() + QStringLiteral("view/index.html")), page);
    }

    // Both kinds at once, the HTML one first: the dialog closes, the client
    // download goes on, and when it is ready the update is pending, the
    // updater is in place and the ready client's version is recorded for
    // the Updater; conf.xml keeps the old version until the install is done.
    // The program folder will not take the new Updater and the system has
    // no way to ask for the rights: the dialog says so, and nothing is left
    // pending that would install nothing at exit.
    void updaterThatCannotBePlacedIsSaid()
    {
        platform::setShell(new RecordingShell);  // and no way to elevate
        // Even root cannot put a file where a folder with something in it is.
        const QString updater = exeDir() + QStringLiteral("Updater");
        QVERIFY(QFile::rename(updater, updater + QStringLiteral(".kept")));
        QVERIFY(writeBytes(updater + QStringLiteral("/in-the-way"), "x"));
        auto restore = qScopeGuard([&] {
            platform::setShell(nullptr);
            QDir(updater).removeRecursively();
            QFile::rename(updater + QStringLiteral(".kept"), updater);
        });
        servePackage(QStringLiteral("client.upd"),
                     fixtures::package(QStringLiteral("client"), QStringLiteral("1.0.1"),
                                       {{"client/Updater", "#!/bin/sh\n"}}));
        m_service.upgradeAnswer =
            QStringLiteral("{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"client\","
                           "\"clientPackage\":\"%1\"}}")
                .arg(packageUrl(QStringLiteral("client.upd")))
                .toUtf8();
        // The dialog runs modally inside the check: what it shows is read
        // from inside its loop, which ends once it has been said (or 30 s).
        QString said;
        QTimer poll;
        ModalWatcher watcher([&](updateDlg* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("uninstallButton"))->click();
            QElapsedTimer waited;
            waited.start();
            connect(&poll, &QTimer::timeout, dialog, [&, dialog, waited] {
                const QString text =
                    dialog->findChild<QLabel*>(QStringLiteral("lb_install"))->text();
                if (text.startsWith(QStringLiteral("The update cannot be installed"))
                    || waited.elapsed() > 30000) {
                    said = text;
                    poll.stop();
                    dialog->reject();
                }
            });
            poll.start(20);
        });
        g_application->runUpdateCheck(false);
        QVERIFY(waitUntil([&] { return !said.isEmpty(); }, 40000));
        QVERIFY2(said.startsWith(QStringLiteral("The update cannot be installed")),
                 qPrintable(said));
        QVERIFY(said.contains(QDir::toNativeSeparators(exeDir())));
        QVERIFY(!g_updatePending);
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("client/ready"))));
    }

    void bothKindsWithHtmlFirst()
    {
        const QByteArray updater = "#!/bin/sh\n# updater 1.0.1\n";
        servePackage(QStringLiteral("html.upd"),
                     fixtures::package(QStringLiteral("html"), QStringLiteral("5.2"),
                                       {{"html/index.html", "<p>5.2</p>"}}));
        servePackage(QStringLiteral("client.upd"),
                     fixtures::package(QStringLiteral("client"), QStringLiteral("1.0.1"),
                                       {{"client/Updater", updater},
                                        {"client/lib/big.so", fixtures::noise(200000, 3)}}));
        m_service.fault = UpdateService::Fault::Trickle;  // the client package comes slowly
        m_service.faultPackage = QStringLiteral("client.upd");
        m_service.faultBytes = 16384;
        m_service.upgradeAnswer =
            QStringLiteral("{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"client,html\","
                           "\"devicePackage\":\"%1\",\"clientPackage\":\"%2\"}}")
                .arg(packageUrl(QStringLiteral("html.upd")),
                     packageUrl(QStringLiteral("client.upd")))
                .toUtf8();
        bool closed = false;
        QPointer<updateDlg> shown;
        ModalWatcher watcher([&](updateDlg* dialog) {
            shown = dialog;
            connect(dialog, &QDialog::accepted, this, [&] { closed = true; });
            dialog->findChild<QPushButton*>(QStringLiteral("uninstallButton"))->click();
        });
        g_application->runUpdateCheck(false);
        QVERIFY(waitUntil([&] { return closed; }, 30000));
        QVERIFY(!g_updatePending);
        QVERIFY(waitUntil([&] { return g_updatePending.load(); }, 60000));
        QCOMPARE(readBytes(exeDir() + QStringLiteral("Updater")), updater);
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("client/ready/Updater"))));
        QVERIFY(QFileInfo::exists(cacheFile(QStringLiteral("client/ready/lib/big.so"))));
        QCOMPARE(clientConfiguration().value(QStringLiteral("version")), QStringLiteral("1.0.0"));
        QVERIFY(readBytes(baseDir() + QStringLiteral("Resources/profiles/conf.xml"))
                    .contains("version=\"1.0.0\""));
        QCOMPARE(readBytes(cacheFile(QStringLiteral("client/version"))), QByteArray("1.0.1"));
        QVERIFY(shown);
        QCOMPARE(shown->findChild<QPushButton*>(QStringLiteral("uninstallButton"))->text(),
                 QStringLiteral("Restart Now"));
    }

    void dialogOnItsOwn()
    {
        m_service.requests.clear();
        updateDlg dialog;
        dialog.setPackages(QJsonObject{{QStringLiteral("clientPackage"), QString()}},
                           {QStringLiteral("client")});
        dialog.on_uninstallButton_clicekd();
        QCOMPARE(dialog.pages()->currentIndex(), 1);  // progress page, nothing to fetch
        auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("pb_install"));
        dialog.on_finishPart(3000000000LL, 6000000000LL);  // beyond 32 bits
        QCOMPARE(bar->value(), 50);
        dialog.on_finishPart(1, 0);  // no total: unchanged
        QCOMPARE(bar->value(), 50);
        dialog.on_downLoadFaild();
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lb_install"))->text(),
                 QStringLiteral("Download failed, please check the network"));
        QTest::qWait(200);
        QVERIFY(m_service.requests.isEmpty());

        // Every control says what it is, and Escape closes the dialog.
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            QVERIFY2(!button->text().isEmpty() || !button->accessibleName().isEmpty(),
                     qPrintable(button->objectName()));
        QVERIFY(!bar->accessibleName().isEmpty());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
    }

    void dialogTextsComeFromTheCatalogues()
    {
        // The pseudo-locale marks every text of the catalogues: the dialog
        // shows none from outside them, on any of its pages.
        setUiLanguage(QStringLiteral("qps-ploc"));
        updateDlg dialog;
        dialog.on_downLoadFaild();
        const QChar mark(0x27E6);
        for (QLabel* label : dialog.findChildren<QLabel*>())
            QVERIFY2(label->text().isEmpty() || label->text().startsWith(mark),
                     qPrintable(label->text()));
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            QVERIFY2((button->text().isEmpty() ? button->accessibleName() : button->text())
                         .startsWith(mark),
                     qPrintable(button->objectName()));
        setUiLanguage(QStringLiteral("en"));
    }
};

TESK_PROGRAM_FOLDER_TEST_MAIN(TestUpdateFlow)
#include "test_update_flow.moc"
