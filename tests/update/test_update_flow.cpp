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
#include "update/answer_freshness.h"
#include "update/package/elevated_install.h"
#include "update/ps_update_downloader.h"
#include "update/update_cache.h"
#include "update/update_check.h"
#include "update/update_dialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QTcpServer>

#include <algorithm>
#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <unistd.h>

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
    // failureExplained: why, as the user is told it, and the details.
    int why = -1;
    QString details;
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

rlimit fileSizeLimitNow()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    return limit;
}

// A disk that takes no more than `bytes` of any file: a write past it fails
// as on a full disk (the signal such a write raises is ignored).
void limitFileSize(qint64 bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = fileSizeLimitNow();
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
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
                [&](DownloadFailure why, const QString& details) {
                    run.why = int(why);
                    run.details = details;
                });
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
        // The test key stands for the maker's: the packages and the
        // service's answers here are signed with its secret half.
        m_service.signingKey = fixtures::testKey();
        g_application->setUpdateSource({m_service.baseUrl(), fixtures::testPublicKey()});
    }
    void init()
    {
        m_service.fault = UpdateService::Fault::None;
        m_service.faultPackage.clear();
        m_service.faultOnAnswer = false;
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
        for (const char* own : {"journal", "version", "package", "ready", "backup", "temp",
                                "journal.Xy12ab", ".hidden", "..", "a%0Ab\\c", "x;y"})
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
        QCOMPARE(run.why, int(DownloadFailure::Unreachable));  // the line broke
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
        QCOMPARE(run.why, int(DownloadFailure::ServerError));
        QCOMPARE(run.details,
                 QStringLiteral("HTTP 500\n") + packageUrl(QStringLiteral("client.upd")));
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
        using F = DownloadFailure;
        QTest::addColumn<int>("fault");
        QTest::addColumn<qint64>("faultBytes");
        QTest::addColumn<int>("faultStatus");
        QTest::addColumn<QString>("url");         // empty: the package's
        QTest::addColumn<qint64>("partialKept");  // bytes kept for a resume, -1: none
        QTest::addColumn<int>("why");             // what the user is told
        QTest::addColumn<QString>("details");     // what the details hold
        QTest::newRow("announces 10 GiB")
            << int(UpdateService::Fault::HugeLength) << (qint64(10) << 30) << 200 << QString()
            << qint64(-1) << int(F::Refused) << QStringLiteral("10737418240 bytes announced");
        QTest::newRow("sends without end")
            << int(UpdateService::Fault::Endless) << qint64(0) << 200 << QString() << qint64(-1)
            << int(F::Refused) << QStringLiteral("Larger than 1048576 bytes");
        // An answer with no package in it is dropped unread, however much
        // it brings.
        QTest::newRow("error page without end")
            << int(UpdateService::Fault::Endless) << qint64(0) << 500 << QString() << qint64(-1)
            << int(F::ServerError) << QStringLiteral("HTTP 500\nhttp://127.0.0.1:");
        QTest::newRow("redirect without end")
            << int(UpdateService::Fault::Endless) << qint64(0) << 302 << QString() << qint64(-1)
            << int(F::ServerError) << QStringLiteral("HTTP 302\nhttp://127.0.0.1:");
        QTest::newRow("stalls") << int(UpdateService::Fault::Stall) << qint64(150000) << 200
                                << QString() << qint64(150000) << int(F::TooSlow)
                                << QStringLiteral("Nothing arrived for 1 s.");
        // A byte now and then keeps a stall timer alive; the floor on the
        // rate ends it.
        QTest::newRow("trickles") << int(UpdateService::Fault::Trickle) << qint64(1) << 200
                                  << QString() << qint64(0) << int(F::TooSlow)
                                  << QStringLiteral("Less than 1 KB arrived in 1 s.");
        QTest::newRow("file address")
            << int(UpdateService::Fault::None) << qint64(0) << 200
            << QStringLiteral("file:///etc/passwd") << qint64(-1) << int(F::ServerError)
            << QStringLiteral("Not a web address: file:///etc/passwd");
        QTest::newRow("ftp address")
            << int(UpdateService::Fault::None) << qint64(0) << 200
            << QStringLiteral("ftp://127.0.0.1/client.upd") << qint64(-1) << int(F::ServerError)
            << QStringLiteral("Not a web address: ftp://");
    }
    void hostileServer()
    {
        QFETCH(int, fault);
        QFETCH(qint64, faultBytes);
        QFETCH(int, faultStatus);
        QFETCH(QString, url);
        QFETCH(qint64, partialKept);
        QFETCH(int, why);
        QFETCH(QString, details);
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
        QCOMPARE(run.why, why);
        QVERIFY2(run.details.startsWith(details), qPrintable(run.details));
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

    // A download ends when it cannot finish within the time a download may
    // take, above the rate floor too: as soon as its pace says so once the
    // size is known, and at the time limit whatever it knows. What arrived
    // stays for the next try. One that keeps its pace finishes.
    void downloadEndsWhenItCannotFinishInTime_data()
    {
        QTest::addColumn<int>("packageBytes");
        QTest::addColumn<qint64>("trickleBytes");  // every 10 ms
        QTest::addColumn<int>("rateWindowMs");
        QTest::addColumn<int>("maxDurationMs");
        QTest::addColumn<bool>("finishes");
        QTest::addColumn<QString>("details");
        // About 100 KB/s for 2 MB, with 3 s to do it: clear after a window.
        QTest::newRow("its pace is too slow")
            << 2000000 << qint64(1000) << 400 << 3000 << false
            << "at this pace the rest would not arrive within the 3 s a download may take.";
        // No window ends before the limit: the limit alone ends it.
        QTest::newRow("the time is up") << 2000000 << qint64(1000) << 600000 << 1500 << false
                                        << "Not finished within the 2 s a download may take.";
        QTest::newRow("keeps its pace")
            << 1000000 << qint64(5000) << 400 << 6000 << true << QString();
    }
    void downloadEndsWhenItCannotFinishInTime()
    {
        QFETCH(int, packageBytes);
        QFETCH(qint64, trickleBytes);
        QFETCH(int, rateWindowMs);
        QFETCH(int, maxDurationMs);
        QFETCH(bool, finishes);
        QFETCH(QString, details);
        servePackage(QStringLiteral("client.upd"),
                     fixtures::package(QStringLiteral("client"), QStringLiteral("2.0"),
                                       {{"pkg/a.bin", fixtures::noise(packageBytes, 5)}}));
        m_service.fault = UpdateService::Fault::Trickle;
        m_service.faultBytes = trickleBytes;
        QElapsedTimer clock;
        clock.start();
        const DownloadRun run =
            download(QStringLiteral("client"), packageUrl(QStringLiteral("client.upd")),
                     [&](PsUpdateDownloader* d) {
                         // The floor is low: only the time a download may take ends it.
                         d->setLimits({qint64(512) << 20, 30000, 1, rateWindowMs, maxDurationMs});
                     });
        QCOMPARE(run.unpacked, finishes);
        if (finishes)
            return;
        QVERIFY(run.failed);
        QVERIFY2(clock.elapsed() < maxDurationMs + 2000,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(run.why, int(DownloadFailure::TooLong));
        QVERIFY2(run.details.contains(details), qPrintable(run.details));
        const QString partial = cacheFile(QStringLiteral("client/client.upd"));
        QVERIFY(QFileInfo(partial).size() > 0);
    }

    // Every failure of a download is named as the user is told it: a
    // missing package is no network problem, a full disk no refusal.
    void downloadFailuresAreNamed_data()
    {
        using F = DownloadFailure;
        QTest::addColumn<QString>("package");  // what the address names
        QTest::addColumn<bool>("nobodyListens");
        QTest::addColumn<qint64>("fileSizeLimit");  // what the disk takes, 0: all
        QTest::addColumn<bool>("folderInTheWay");   // a folder where the package goes
        QTest::addColumn<int>("why");
        QTest::addColumn<QString>("details");  // what they start with
        QTest::newRow("package missing on the server")
            << "gone.upd" << false << qint64(0) << false << int(F::PackageMissing)
            << QStringLiteral("HTTP 404\n%1/packages/gone.upd");
        QTest::newRow("nobody listens")
            << "html.upd" << true << qint64(0) << false << int(F::Unreachable) << QString();
        QTest::newRow("disk full while downloading")
            << "html.upd" << false << qint64(150000) << false << int(F::CannotWrite) << QString();
        QTest::newRow("disk full while unpacking")
            << "zeros.upd" << false << qint64(1000000) << false << int(F::CannotWrite)
            << QStringLiteral("Update Error: cant write file");
        QTest::newRow("cache not writable")
            << "html.upd" << false << qint64(0) << true << int(F::CannotWrite) << QString();
    }
    void downloadFailuresAreNamed()
    {
        QFETCH(QString, package);
        QFETCH(bool, nobodyListens);
        QFETCH(qint64, fileSizeLimit);
        QFETCH(bool, folderInTheWay);
        QFETCH(int, why);
        QFETCH(QString, details);
        servePackage(QStringLiteral("html.upd"),
                     fixtures::package(QStringLiteral("html"), QStringLiteral("8.0"),
                                       {{"html/a.bin", fixtures::noise(300000, 5)}}));
        // Small to fetch, large to unpack.
        servePackage(QStringLiteral("zeros.upd"),
                     fixtures::package(QStringLiteral("html"), QStringLiteral("8.0"),
                                       {{"html/zeros.bin", QByteArray(3000000, '\0')}}));
        QString base = m_service.baseUrl();
        if (nobodyListens) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            base = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        }
        const QString url = base + QStringLiteral("/packages/") + package;
        if (folderInTheWay)  // even root cannot write a file where it is
            QVERIFY(writeBytes(cacheFile(QStringLiteral("html/html.upd/in-the-way")), "x"));
        const rlimit before = fileSizeLimitNow();
        if (fileSizeLimit > 0)
            limitFileSize(fileSizeLimit);
        const DownloadRun run = download(QStringLiteral("html"), url);
        setrlimit(RLIMIT_FSIZE, &before);
        QVERIFY(run.failed && !run.unpacked);
        QVERIFY2(run.refused.isEmpty(), qPrintable(run.refused));
        QCOMPARE(run.why, why);
        details.replace(QStringLiteral("%1"), m_service.baseUrl());
        QVERIFY2(run.details.startsWith(details), qPrintable(run.details));
        if (why == int(DownloadFailure::Unreachable))
            QVERIFY2(run.details.endsWith(url), qPrintable(run.details));
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("html/ready"))));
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
        QString told;
        g_application->runUpdateCheck(true, [&](const QString& a) { told = a; });
        QVERIFY(waitUntil([&] { return !told.isEmpty(); }));
        QTest::qWait(500);
        QVERIFY(!watcher.seen);
        QVERIFY2(
            told.startsWith(QStringLiteral("{\"details\":\"the answer is larger than 16384 bytes")),
            qPrintable(told));
        QVERIFY(told.endsWith(QStringLiteral("\"outcome\":\"unreadable\"}")));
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

    // What each answer of the service leads to, quietly and interactively:
    // the outcome the page is told (always one), and the dialog only for
    // an offer it can fetch.
    void checkAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<int>("page");  // the dialog's page, -1: no dialog
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("outcome");
        const QByteArray offer = "{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"html\","
                                 "\"devicePackage\":\"http://127.0.0.1:9/html.upd\"}}";
        QTest::newRow("up to date, quiet")
            << QByteArray("{\"code\":1}") << false << -1 << false << "{\"outcome\":\"latest\"}";
        // Said on the page, where the user asked: no window for it.
        QTest::newRow("up to date, asked")
            << QByteArray("{\"code\":1}") << true << -1 << false << "{\"outcome\":\"latest\"}";
        QTest::newRow("offer") << offer << false << 0 << true << "{\"outcome\":\"found\"}";
        QTest::newRow("offer with its version")
            << QByteArray(offer).replace("\"type\"", "\"version\":\"2.1\",\"type\"") << true << 0
            << true << "{\"outcome\":\"found\",\"version\":\"2.1\"}";
        // A window that would download nothing and wait for ever is not opened.
        QTest::newRow("offer without an address")
            << QByteArray("{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"html\"}}") << true
            << -1 << true << "{\"outcome\":\"latest\"}";
        QTest::newRow("firmware only")
            << QByteArray("{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"firmware\","
                          "\"firmwarePackage\":\"http://127.0.0.1:9/f\"}}")
            << true << -1 << true << "{\"outcome\":\"latest\"}";
        QTest::newRow("type 1") << QByteArray(offer).replace("\"type\":\"0\"", "\"type\":\"1\"")
                                << true << -1 << true << "{\"outcome\":\"latest\"}";
        QTest::newRow("no deployment")
            << QByteArray("{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"\"}}") << true << -1
            << true << "{\"outcome\":\"latest\"}";
        QTest::newRow("code as text")
            << QByteArray("{\"code\":\"1\"}") << true << -1 << false << "unreadable";
        QTest::newRow("other code")
            << QByteArray("{\"code\":7}") << true << -1 << false << "unreadable";
        QTest::newRow("code 0 without ret")
            << QByteArray("{\"code\":0}") << true << -1 << false << "unreadable";
        QTest::newRow("not JSON") << QByteArray("<html>") << true << -1 << false << "unreadable";
    }
    void checkAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, interactive);
        QFETCH(int, page);
        QFETCH(bool, found);
        QFETCH(QString, outcome);
        m_service.upgradeAnswer = answer;
        ModalWatcher watcher([](updateDlg* dialog) { dialog->reject(); });
        QString told;
        g_application->runUpdateCheck(interactive, [&](const QString& a) { told = a; });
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
        QVERIFY(waitUntil([&] { return !told.isEmpty(); }));
        QTest::qWait(page < 0 ? 400 : 0);
        QVERIFY(waitUntil([&] { return page < 0 || watcher.seen; }));
        QCOMPARE(watcher.seen ? watcher.page : -1, page);
        QCOMPARE(emitted, found);
        if (outcome.startsWith(QLatin1Char('{'))) {
            QCOMPARE(told, outcome);
        } else {
            // A failure carries its details: what came, and from where.
            const QJsonObject o = QJsonDocument::fromJson(told.toUtf8()).object();
            QCOMPARE(o.value(QStringLiteral("outcome")).toString(), outcome);
            QVERIFY2(o.value(QStringLiteral("details")).toString().contains(m_service.baseUrl()),
                     qPrintable(told));
        }
    }

    // Each way a check can fail ends in its outcome, with the technical
    // details apart; none leaves the one who asked waiting.
    void checkFailuresAreSaid_data()
    {
        QTest::addColumn<int>("fault");  // on the upgrade answer
        QTest::addColumn<qint64>("faultBytes");
        QTest::addColumn<bool>("nobodyListens");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("details");  // what they hold
        QTest::newRow("nobody listens")
            << int(UpdateService::Fault::None) << qint64(0) << true << "unreachable"
            << "/api/system/upgrade?";
        QTest::newRow("server error")
            << int(UpdateService::Fault::ServerError) << qint64(0) << false << "serviceError"
            << "HTTP 500\n";
        QTest::newRow("no such service")
            << int(UpdateService::Fault::NotFound) << qint64(0) << false << "serviceError"
            << "HTTP 404\n";
        // A good status, then the line breaks: the network, not the service.
        QTest::newRow("line breaks")
            << int(UpdateService::Fault::DropAfter) << qint64(3) << false << "unreachable"
            << "/api/system/upgrade?";
        // Headers, then nothing: the check's own time limit ends it.
        QTest::newRow("answer stalls")
            << int(UpdateService::Fault::Stall) << qint64(3) << false << "unreachable"
            << "No whole answer within 1 s.";
        QTest::newRow("answer trickles")
            << int(UpdateService::Fault::Trickle) << qint64(1) << false << "unreachable"
            << "No whole answer within 1 s.";
    }
    void checkFailuresAreSaid()
    {
        QFETCH(int, fault);
        QFETCH(qint64, faultBytes);
        QFETCH(bool, nobodyListens);
        QFETCH(QString, outcome);
        QFETCH(QString, details);
        m_service.upgradeAnswer = "{\"code\":1}";
        m_service.fault = UpdateService::Fault(fault);
        m_service.faultBytes = faultBytes;
        m_service.faultIntervalMs = 300;
        m_service.faultOnAnswer = true;
        auto restore = qScopeGuard([&] {
            m_service.faultOnAnswer = false;
            m_service.faultIntervalMs = 10;
        });
        QString base = m_service.baseUrl();
        if (nobodyListens) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            base = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        }
        UpdateCheck check(nullptr, {base, fixtures::testPublicKey()});
        check.setTimeLimit(1000);
        UpdateCheckOutcome told;
        int answers = 0;
        connect(&check, &UpdateCheck::checkEnded, this, [&](const UpdateCheckOutcome& o) {
            told = o;
            ++answers;
        });
        ModalWatcher watcher([](updateDlg* dialog) { dialog->reject(); });
        check.checkForUpdate(QString(), QString(), QStringLiteral("1.0.0"), true);
        QVERIFY(waitUntil([&] { return answers > 0; }, 20000));
        QTest::qWait(1500);  // past the time limit: still one answer
        QCOMPARE(answers, 1);
        QCOMPARE(UpdateCheckOutcome::name(told.kind), outcome);
        QVERIFY2(told.details.contains(details), qPrintable(told.details));
        QVERIFY2(told.details.contains(base), qPrintable(told.details));
        QVERIFY(!watcher.seen);
    }

    // Only an answer signed with the release key, still holding, and not
    // older than the last one taken is acted on: an offer that is none of
    // these opens no dialog, says why, and leaves the record of the last
    // answer taken as it was.
    void untrustedAnswersAreRefused_data()
    {
        QTest::addColumn<int>("signedWith");  // 0: not signed, 1: the test key, 2: another key
        QTest::addColumn<bool>("tampered");
        QTest::addColumn<qint64>("issuedIn");  // seconds from now
        QTest::addColumn<qint64>("lifetime");
        QTest::addColumn<QByteArray>("extra");  // members of the answer's own
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("details");
        const QByteArray none;
        QTest::newRow("unsigned") << 0 << false << qint64(0) << qint64(3600) << none << "unsigned"
                                  << "no signature";
        QTest::newRow("changed after signing")
            << 1 << true << qint64(0) << qint64(3600) << none << "badSignature"
            << "not made with tesk's release key";
        QTest::newRow("signed with another key")
            << 2 << false << qint64(0) << qint64(3600) << none << "badSignature"
            << "not made with tesk's release key";
        QTest::newRow("expired") << 1 << false << qint64(-7200) << qint64(3600) << none << "expired"
                                 << "this computer's clock says";
        // The record says an answer of 10 minutes ago was taken.
        QTest::newRow("older than the last taken")
            << 1 << false << qint64(-1200) << qint64(3600) << none << "stale"
            << "before the answer already taken";
        QTest::newRow("no times") << 1 << false << qint64(0) << qint64(3600)
                                  << QByteArray(
                                         ",\"issued\":\"yesterday\",\"expires\":\"tomorrow\"")
                                  << "unreadable"
                                  << "does not say when it was issued";
    }
    void untrustedAnswersAreRefused()
    {
        QFETCH(int, signedWith);
        QFETCH(bool, tampered);
        QFETCH(qint64, issuedIn);
        QFETCH(qint64, lifetime);
        QFETCH(QByteArray, extra);
        QFETCH(QString, outcome);
        QFETCH(QString, details);
        QTemporaryDir state;
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        QByteArray otherKey = fixtures::testKey();
        otherKey[0] = char(otherKey.at(0) ^ 1);  // another secret, the same public half named
        auto restore = qScopeGuard([&] {
            qunsetenv("XDG_STATE_HOME");
            m_service.signingKey = fixtures::testKey();
            m_service.tamperAnswer = false;
            m_service.answerIssuedIn = 0;
            m_service.answerLifetimeSeconds = 24 * 3600;
        });
        const qint64 taken = QDateTime::currentSecsSinceEpoch() - 600;
        QVERIFY(recordTakenIssue(answerRecordPath(), taken));
        m_service.signingKey = signedWith == 0   ? QByteArray()
                               : signedWith == 1 ? fixtures::testKey()
                                                 : otherKey;
        m_service.tamperAnswer = tampered;
        m_service.answerIssuedIn = issuedIn;
        m_service.answerLifetimeSeconds = lifetime;
        m_service.upgradeAnswer = "{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"html\","
                                  "\"devicePackage\":\"http://127.0.0.1:9/html.upd\"}"
                                  + extra + "}";
        UpdateCheck check(nullptr, {m_service.baseUrl(), fixtures::testPublicKey()});
        UpdateCheckOutcome told;
        bool ended = false;
        connect(&check, &UpdateCheck::checkEnded, this, [&](const UpdateCheckOutcome& o) {
            told = o;
            ended = true;
        });
        ModalWatcher watcher([](updateDlg* dialog) { dialog->reject(); });
        check.checkForUpdate(QString(), QString(), QStringLiteral("1.0.0"), true);
        QVERIFY(waitUntil([&] { return ended; }));
        QTest::qWait(300);
        QVERIFY(!watcher.seen);
        QCOMPARE(UpdateCheckOutcome::name(told.kind), outcome);
        QVERIFY2(told.details.contains(details), qPrintable(told.details));
        QVERIFY2(told.details.contains(m_service.baseUrl()), qPrintable(told.details));
        QCOMPARE(lastTakenIssue(answerRecordPath()), taken);
        // What the page is told names the outcome and keeps its shape.
        QCOMPARE(QJsonDocument::fromJson(told.pageAnswer().toUtf8())
                     .object()
                     .value(QStringLiteral("outcome"))
                     .toString(),
                 outcome);
    }

    // A fresh answer is taken and becomes the last one taken; the same
    // answer again (a service hands one out for a while) is taken too, and
    // one issued before it no more.
    void takenAnswersAreRecorded()
    {
        QTemporaryDir state;
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        auto restore = qScopeGuard([&] {
            qunsetenv("XDG_STATE_HOME");
            m_service.upgradeAnswer = "{\"code\":1}";
        });
        const qint64 issued = QDateTime::currentSecsSinceEpoch() - 60;
        const auto check = [&](const QByteArray& answer) {
            m_service.upgradeAnswer = answer;
            UpdateCheck check(nullptr, {m_service.baseUrl(), fixtures::testPublicKey()});
            QString told;
            connect(&check, &UpdateCheck::checkEnded, this,
                    [&](const UpdateCheckOutcome& o) { told = UpdateCheckOutcome::name(o.kind); });
            check.checkForUpdate(QString(), QString(), QStringLiteral("1.0.0"), true);
            waitUntil([&] { return !told.isEmpty(); });
            return told;
        };
        const QByteArray answer = QStringLiteral("{\"code\":1,\"issued\":%1,\"expires\":%2}")
                                      .arg(issued)
                                      .arg(issued + 3600)
                                      .toUtf8();
        QCOMPARE(check(answer), QStringLiteral("latest"));
        QCOMPARE(lastTakenIssue(answerRecordPath()), issued);
        QCOMPARE(check(answer), QStringLiteral("latest"));
        QCOMPARE(check(QByteArray(answer).replace(QByteArray::number(issued),
                                                  QByteArray::number(issued - 1))),
                 QStringLiteral("stale"));
        QCOMPARE(lastTakenIssue(answerRecordPath()), issued);
    }

    // The page's answer waits for the check: a check that replaces it
    // answers for both, and one asked for while the update dialog is open
    // is answered at once.
    void everyAskerIsAnswered()
    {
        m_service.upgradeAnswer = "{\"code\":1}";
        m_service.fault = UpdateService::Fault::Stall;  // the first check hangs
        m_service.faultBytes = 3;
        m_service.faultOnAnswer = true;
        auto restore = qScopeGuard([&] { m_service.faultOnAnswer = false; });
        QStringList told;
        g_application->runUpdateCheck(true,
                                      [&](const QString& a) { told << QStringLiteral("1 ") + a; });
        QVERIFY(waitUntil([&] { return !m_service.requests.isEmpty(); }));
        m_service.fault = UpdateService::Fault::None;
        g_application->runUpdateCheck(true,
                                      [&](const QString& a) { told << QStringLiteral("2 ") + a; });
        QVERIFY(waitUntil([&] { return told.size() == 2; }));
        QCOMPARE(told, (QStringList{"1 {\"outcome\":\"latest\"}", "2 {\"outcome\":\"latest\"}"}));

        m_service.upgradeAnswer = "{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"html\","
                                  "\"devicePackage\":\"http://127.0.0.1:9/html.upd\"}}";
        told.clear();
        ModalWatcher watcher([&](updateDlg* dialog) {
            g_application->runUpdateCheck(true, [&](const QString& a) { told << a; });
            dialog->reject();
        });
        g_application->runUpdateCheck(true, [&](const QString& a) { told << a; });
        QVERIFY(waitUntil([&] { return watcher.seen && told.size() == 2; }));
        QCOMPARE(told, (QStringList{"{\"outcome\":\"found\"}", "{\"outcome\":\"dialogOpen\"}"}));
    }

    // The check's line names "updatesystem" and carries the answer; it is
    // written once the check is over.
    void checkLogsTheAnswer()
    {
        m_service.upgradeAnswer = "{\"code\":1,\"note\":\"logged\"}";
        g_application->runUpdateCheck(false);
        QByteArray log;
        // The answer inside the signed envelope, as it was signed.
        QVERIFY(waitUntil([&] {
            log = readBytes(QStringLiteral("web.log"));
            return log.contains("\"note\":\"logged\"}");
        }));
        const int answer = log.lastIndexOf("{\"code\":1,", log.indexOf("\"note\":\"logged\"}"));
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
        m_service.upgradeAnswer = "{\"code\":0,\"ret\":{\"type\":\"0\",\"deployment\":\"html\","
                                  "\"devicePackage\":\"http://127.0.0.1:9/html.upd\"}}";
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
        QString said, detailsSaid;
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
                    detailsSaid = dialog->findChild<QPlainTextEdit*>(QStringLiteral("te_details"))
                                      ->toPlainText();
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
        QVERIFY(said.contains(QStringLiteral("Install pkexec")));  // what to do
        // The folder is a detail, behind "Details".
        QVERIFY(!said.contains(QDir::toNativeSeparators(exeDir())));
        QCOMPARE(detailsSaid, QDir::toNativeSeparators(exeDir()));
        QVERIFY(!g_updatePending);
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("client/ready"))));
    }

    // When the new Updater cannot be placed and the system can ask for
    // administrator rights, they are asked for only to run the installed
    // Updater, with the kept package, and only when nothing of that Updater
    // can be changed by the user's programs: never a copy in the update
    // cache, never one that others may write.
    void elevationRunsOnlyTheProtectedInstalledUpdater()
    {
        auto* shell = new RecordingShell;
        shell->elevation = true;
        platform::setShell(shell);
        // Even root cannot put a file where a folder with something in it is.
        const QString installed = exeDir() + QStringLiteral("Updater");
        const QString staged = installed + QStringLiteral(".tesk-new");
        QVERIFY(writeBytes(staged + QStringLiteral("/in-the-way"), "x"));
        const QFile::Permissions modes = QFile::permissions(installed);
        auto restore = qScopeGuard([&] {
            platform::setShell(nullptr);
            QDir(staged).removeRecursively();
            QFile::setPermissions(installed, modes);
            g_updaterNeedsElevation = false;
        });
        const QString package = cacheFile(QStringLiteral("client/package"));
        const auto ready = [&] {
            return writeBytes(cacheFile(QStringLiteral("client/ready/Updater")), "#!/bin/sh\n")
                   && writeBytes(package, "the signed package");
        };

        // An Updater that others may change is not run with the rights.
        QVERIFY(ready());
        QVERIFY(QFile::setPermissions(installed, modes | QFile::WriteOther));
        QString why, details;
        QVERIFY(!prepareClientUpdate(&why, &details));
        QVERIFY2(why.startsWith(QStringLiteral("The update cannot be installed: tesk's folder "
                                               "cannot be written, and tesk's own Updater could "
                                               "be changed by other programs")),
                 qPrintable(why));
        QVERIFY2(details.startsWith(QDir::toNativeSeparators(installed) + QLatin1Char('\n')),
                 qPrintable(details));
        QVERIFY(!g_updaterNeedsElevation);
        QVERIFY(!QFileInfo::exists(cacheFile(QStringLiteral("client"))));
        QVERIFY(shell->started.isEmpty());
        QVERIFY(QFile::setPermissions(installed, modes));

        // Only root's files are safe from the user's programs.
        if (::geteuid() != 0)
            QSKIP("an Updater of root's, with the folders above it, needs root to be made");
        const QString unsafe = unprotectedReason(installed);
        if (!unsafe.isEmpty())
            QSKIP(qPrintable(QStringLiteral("the test's folders are not root's alone: ") + unsafe));
        QVERIFY(ready());
        QVERIFY(prepareClientUpdate(&why, &details));
        QVERIFY(g_updaterNeedsElevation);
        // The Updater in the ready folder stays there: it is not what runs.
        QVERIFY(QFileInfo::exists(cacheFile(QStringLiteral("client/ready/Updater"))));
        launchUpdater();
        QCOMPARE(shell->started, QStringList{QDir::toNativeSeparators(installed)
                                             + QStringLiteral(" -update-elevated ")
                                             + QDir::toNativeSeparators(package)});
    }

    // Both kinds at once, the HTML one first: the dialog closes, the client
    // download goes on, and when it is ready the update is pending, the
    // updater is in place and the ready client's version is recorded for
    // the Updater; conf.xml keeps the old version until the install is done.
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
        // The signed package stays beside it, should the install need rights.
        QCOMPARE(readBytes(cacheFile(QStringLiteral("client/package"))),
                 readBytes(m_packages.filePath(QStringLiteral("client.upd"))));
        QCOMPARE(clientConfiguration().value(QStringLiteral("version")), QStringLiteral("1.0.0"));
        QVERIFY(readBytes(baseDir() + QStringLiteral("Resources/profiles/conf.xml"))
                    .contains("version=\"1.0.0\""));
        QCOMPARE(readBytes(cacheFile(QStringLiteral("client/version"))), QByteArray("1.0.1"));
        QVERIFY(shown);
        QCOMPARE(shown->findChild<QPushButton*>(QStringLiteral("uninstallButton"))->text(),
                 QStringLiteral("Restart now"));
    }

    void dialogOnItsOwn()
    {
        m_service.requests.clear();
        updateDlg dialog;
        dialog.setPackages(QJsonObject{{QStringLiteral("clientPackage"), QString()}},
                           {QStringLiteral("client")});
        dialog.on_uninstallButton_clicekd();
        QCOMPARE(dialog.pages()->currentIndex(), 1);  // progress page, nothing to fetch
        // Said so, instead of a download that never ends.
        QCOMPARE(
            dialog.findChild<QLabel*>(QStringLiteral("lb_install"))->text(),
            QStringLiteral("The update service named no package to download. Try again later."));
        auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("pb_install"));
        dialog.on_finishPart(3000000000LL, 6000000000LL);  // beyond 32 bits
        QCOMPARE(bar->value(), 50);
        dialog.on_finishPart(1, 0);  // no total: unchanged
        QCOMPARE(bar->value(), 50);
        dialog.on_downLoadFaild();  // no reason given: the network, most likely
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lb_install"))->text(),
                 QStringLiteral("The download stopped: the update server could not be reached. "
                                "Check your internet connection and try again later."));
        // A download that could not finish in time says how long it may take.
        dialog.on_failureExplained(DownloadFailure::TooLong, QStringLiteral("the details"));
        dialog.on_downLoadFaild();
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lb_install"))->text(),
                 QStringLiteral("The download stopped: over this connection it could not finish "
                                "within 60 minutes. What has arrived is kept, so the next try "
                                "goes on from there: try again later, or on a faster "
                                "connection."));
        QCOMPARE(dialog.findChild<QPlainTextEdit*>(QStringLiteral("te_details"))->toPlainText(),
                 QStringLiteral("the details"));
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

    // The dialog says each failure in the user's words, with what to do;
    // the address and the HTTP status wait behind "Details".
    void dialogSaysEachFailure_data()
    {
        QTest::addColumn<QString>("package");  // in the offer; empty: nobody listens there
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("folderInTheWay");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("details");  // what they hold
        QTest::newRow("no connection")
            << QString() << int(UpdateService::Fault::None) << false
            << "The download stopped: the update server could not be reached. Check your "
               "internet connection and try again later."
            << "/packages/html.upd";
        QTest::newRow("package missing")
            << "gone.upd" << int(UpdateService::Fault::None) << false
            << "The update package is missing on the server. This is not a problem with your "
               "connection: try again later."
            << "HTTP 404\n";
        QTest::newRow("server error")
            << "html.upd" << int(UpdateService::Fault::ServerError) << false
            << "The update server answered with an error instead of the package. Try again "
               "later."
            << "HTTP 500\n";
        QTest::newRow("fails its check")
            << "client-as-html.upd" << int(UpdateService::Fault::None) << false
            << "The downloaded package did not pass its safety check and was refused. Nothing "
               "was changed."
            << "a 'client' package was offered as 'html'";
        QTest::newRow("cannot write")
            << "html.upd" << int(UpdateService::Fault::None) << true
            << "The update could not be saved: the disk is full, or its folder cannot be "
               "written. Free some space and try again."
            << "tupdates/html/html.upd";
    }
    void dialogSaysEachFailure()
    {
        QFETCH(QString, package);
        QFETCH(int, fault);
        QFETCH(bool, folderInTheWay);
        QFETCH(QString, said);
        QFETCH(QString, details);
        servePackage(QStringLiteral("html.upd"),
                     fixtures::package(QStringLiteral("html"), QStringLiteral("8.0"),
                                       {{"html/index.html", "<p>8</p>"}}));
        servePackage(QStringLiteral("client-as-html.upd"),
                     fixtures::package(QStringLiteral("client"), QStringLiteral("8.0"),
                                       {{"client/tesk", "8"}}));
        m_service.fault = UpdateService::Fault(fault);
        QString url = packageUrl(package);
        if (package.isEmpty()) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url = QStringLiteral("http://127.0.0.1:%1/packages/html.upd").arg(closed.serverPort());
        }
        if (folderInTheWay)
            QVERIFY(writeBytes(cacheFile(QStringLiteral("html/html.upd/in-the-way")), "x"));
        const QByteArray page = readBytes(baseDir() + QStringLiteral("view/index.html"));

        updateDlg dialog;
        dialog.setPackageKey(fixtures::testPublicKey());
        dialog.setPackages(QJsonObject{{QStringLiteral("devicePackage"), url}},
                           {QStringLiteral("html")});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QPushButton*>(QStringLiteral("uninstallButton"))->click();
        auto* text = dialog.findChild<QLabel*>(QStringLiteral("lb_install"));
        auto* detailsButton = dialog.findChild<QPushButton*>(QStringLiteral("pb_details"));
        auto* detailsBox = dialog.findChild<QPlainTextEdit*>(QStringLiteral("te_details"));
        QVERIFY(detailsButton && detailsBox);
        QVERIFY(waitUntil([&] { return detailsButton->isVisible(); }, 30000));
        QCOMPARE(text->text(), said);
        QCOMPARE(dialog.pages()->currentIndex(), 1);
        // Nothing of the download's progress stays up; the details are closed.
        QVERIFY(!dialog.findChild<QProgressBar*>(QStringLiteral("pb_install"))->isVisible());
        QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("lb_progress"))->isVisible());
        QVERIFY(!detailsBox->isVisible());
        detailsButton->click();
        QVERIFY(detailsBox->isVisible());
        QVERIFY2(detailsBox->toPlainText().contains(details),
                 qPrintable(detailsBox->toPlainText()));
        QCOMPARE(readBytes(baseDir() + QStringLiteral("view/index.html")), page);
    }

    // A page package that arrives whole but cannot be written into the
    // page's folder is not "complete": the dialog stays and says so.
    void pageThatCannotBeWrittenIsSaid()
    {
        servePackage(QStringLiteral("html.upd"),
                     fixtures::package(QStringLiteral("html"), QStringLiteral("8.1"),
                                       {{"html/extra/a.js", "1;"}}));
        // Even root cannot make a folder where a file is.
        const QString inTheWay = baseDir() + QStringLiteral("view/extra");
        QVERIFY(writeBytes(inTheWay, "a file"));
        auto restore = qScopeGuard([&] { QFile::remove(inTheWay); });
        updateDlg dialog;
        dialog.setPackageKey(fixtures::testPublicKey());
        dialog.setPackages(
            QJsonObject{{QStringLiteral("devicePackage"), packageUrl(QStringLiteral("html.upd"))}},
            {QStringLiteral("html")});
        bool installed = false, closed = false;
        connect(&dialog, &updateDlg::pagePackageInstalled, this, [&] { installed = true; });
        connect(&dialog, &QDialog::accepted, this, [&] { closed = true; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QPushButton*>(QStringLiteral("uninstallButton"))->click();
        auto* detailsButton = dialog.findChild<QPushButton*>(QStringLiteral("pb_details"));
        QVERIFY(waitUntil([&] { return detailsButton->isVisible(); }, 30000));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lb_install"))->text(),
                 QStringLiteral("The new screens of tesk could not be written: the disk is "
                                "full, or their folder cannot be written. Free some space and "
                                "check for updates again."));
        QVERIFY(dialog.isVisible() && !closed && !installed);
        QCOMPARE(readBytes(inTheWay), QByteArray("a file"));
    }

    // The offer names its version and shows its notes, as text: markup in
    // them is shown as written, never run.
    void dialogShowsTheOffer()
    {
        const QString notes = QStringLiteral(
            "Faster DPI changes.\n<b>bold?</b> <img src=x onerror=alert(1)>\nFixes a crash.");
        const QJsonObject ret{
            {QStringLiteral("type"), QStringLiteral("0")},
            {QStringLiteral("deployment"), QStringLiteral("html")},
            {QStringLiteral("devicePackage"), QStringLiteral("http://127.0.0.1:9/h")},
            {QStringLiteral("version"), QStringLiteral("<i>2.1</i>")},
            {QStringLiteral("notes"), notes}};
        m_service.upgradeAnswer =
            QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("ret"), ret}})
                .toJson(QJsonDocument::Compact);
        QString title, shownNotes;
        bool notesShown = false;
        Qt::TextFormat format = Qt::AutoText;
        ModalWatcher watcher([&](updateDlg* dialog) {
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("lb_text"));
            auto* box = dialog->findChild<QPlainTextEdit*>(QStringLiteral("te_notes"));
            title = label->text();
            format = label->textFormat();
            shownNotes = box->toPlainText();
            notesShown = box->isVisible();
            dialog->reject();
        });
        g_application->runUpdateCheck(true);
        QVERIFY(waitUntil([&] { return watcher.seen; }));
        QCOMPARE(title, QStringLiteral("Version <i>2.1</i> is available. Update now?"));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shownNotes, notes);
        QVERIFY(notesShown);

        // Without them: the offer alone, no empty box.
        updateDlg plain;
        plain.setOffer(QString(), QString());
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QCOMPARE(plain.findChild<QLabel*>(QStringLiteral("lb_text"))->text(),
                 QStringLiteral("A new version is available. Update now?"));
        QVERIFY(!plain.findChild<QPlainTextEdit*>(QStringLiteral("te_notes"))->isVisible());
    }

    // The share downloaded is said in full, in a long language and in a
    // large font alike: the label's wrapped text fits inside it, and the
    // label inside its page.
    void progressTextFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("fontPixels");  // the style sheet's size for the label; 0: as shipped
        QTest::newRow("English") << "en" << 0;
        QTest::newRow("long language") << "qps-ploc" << 0;
        QTest::newRow("large font") << "en" << 28;
        QTest::newRow("long language, large font") << "qps-ploc" << 28;
    }
    void progressTextFits()
    {
        QFETCH(QString, language);
        QFETCH(int, fontPixels);
        QFile sheet(QStringLiteral(TESK_STYLE_SHEET));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        QString style = QString::fromUtf8(sheet.readAll());
        if (fontPixels)
            style += QStringLiteral("QLabel#lb_progress, QLabel#lb_install { font-size: %1px; }")
                         .arg(fontPixels);
        qApp->setStyleSheet(style);
        setUiLanguage(language);
        auto restore = qScopeGuard([] {
            qApp->setStyleSheet(QString());
            setUiLanguage(QStringLiteral("en"));
        });
        updateDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.showPage(1);
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("lb_progress"));
        QVERIFY(label);
        QVERIFY(!dialog.findChild<QProgressBar*>(QStringLiteral("pb_install"))->isTextVisible());
        for (const qint64 part : {0, 7, 100}) {
            dialog.on_finishPart(part, 100);
            QTest::qWait(50);  // laid out again
            const QString text = label->text();
            QVERIFY2(text.contains(QString::number(part)), qPrintable(text));
            const QRect room = label->contentsRect();
            const QRect needed = label->fontMetrics().boundingRect(
                room, int(label->alignment()) | Qt::TextWordWrap, text);
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                     qPrintable(QStringLiteral("%1 needs %2x%3, has %4x%5")
                                    .arg(text)
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(room.width())
                                    .arg(room.height())));
            const QRect onPage = label->geometry();
            QVERIFY2(dialog.pages()->currentWidget()->rect().contains(onPage),
                     qPrintable(QStringLiteral("label at %1,%2 %3x%4")
                                    .arg(onPage.x())
                                    .arg(onPage.y())
                                    .arg(onPage.width())
                                    .arg(onPage.height())));
        }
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
