// Downloading a 50 MB package from the loopback web service with the
// package downloader (its own thread, appending every progress step to the
// file) against a plain QNetworkAccessManager download of the same file to
// disk, in the same run. The service runs as its own process.
//
// usage: bench_update_download [ROUNDS]   (run from the build folder)

#include "base/program_paths.h"
#include "tests/support/program_scope.h"
#include "update/ps_update_downloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 50 * 1000 * 1000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double plainDownload(const QString& url, const QString& path)
{
    QNetworkAccessManager manager;
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QElapsedTimer clock;
    clock.start();
    QNetworkRequest request{QUrl(url)};
    QNetworkReply* reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { out.write(reply->readAll()); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    out.write(reply->readAll());
    out.close();
    const double ms = clock.nsecsElapsed() / 1e6;
    if (out.size() != kSize)
        std::fprintf(stderr, "plain download got %lld bytes\n", out.size());
    reply->deleteLater();
    return ms;
}

double downloaderRun(const QString& url)
{
    QDir(programPath(QStringLiteral("tupdates"))).removeRecursively();
    QThread thread;
    // No key: only the download is timed; the unpacking after it refuses
    // the package, which is the other benchmark's business.
    auto* downloader = new PsUpdateDownloader(&thread, url, QStringLiteral("client"), QByteArray());
    QEventLoop loop;
    QElapsedTimer clock;
    double ms = 0;
    // Done when the last byte is in the file; what unpacking does after is
    // the other benchmark's business.
    QObject::connect(downloader, &PsUpdateDownloader::downLoadFinished, &loop, [&] {
        ms = clock.nsecsElapsed() / 1e6;
        loop.quit();
    });
    QObject::connect(downloader, &PsUpdateDownloader::downLoadFailed, &loop, &QEventLoop::quit);
    clock.start();
    thread.start();
    loop.exec();
    QMetaObject::invokeMethod(
        downloader, [downloader] { delete downloader; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    ProgramScope program(dir.path() + QStringLiteral("/program"));
    QDir().mkpath(dir.path() + QStringLiteral("/packages"));
    {
        QFile package(dir.path() + QStringLiteral("/packages/big.upd"));
        package.open(QIODevice::WriteOnly);
        QRandomGenerator random(1);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 written = 0; written < kSize; written += chunk.size()) {
            for (int i = 0; i < chunk.size(); ++i)
                chunk[i] = char(random.generate() & 0xff);
            package.write(chunk.left(int(std::min<qint64>(chunk.size(), kSize - written))));
        }
    }

    QProcess service;
    service.start(QCoreApplication::applicationDirPath()
                      + QStringLiteral("/../tools/update_service"),
                  {QStringLiteral("--packages"), dir.path() + QStringLiteral("/packages")});
    if (!service.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the update service did not start\n");
        return 1;
    }
    const QString port =
        QString::fromLatin1(service.readLine()).section(QLatin1Char(' '), 2).trimmed();
    const QString url = QStringLiteral("http://127.0.0.1:%1/packages/big.upd").arg(port);

    std::vector<double> plainMs, downloaderMs;
    for (int i = 0; i < rounds; ++i) {
        downloaderMs.push_back(downloaderRun(url));
        plainMs.push_back(plainDownload(url, dir.path() + QStringLiteral("/plain.bin")));
        service.readAll();  // its request log
    }
    service.kill();
    service.waitForFinished();
    const double plain = median(plainMs), ours = median(downloaderMs);
    std::printf("50 MB over loopback: downloader %.0f ms (%.0f MB/s), plain QNetworkAccessManager "
                "%.0f ms (%.0f MB/s); "
                "throughput ratio %.2f\n",
                ours, kSize / ours / 1e3, plain, kSize / plain / 1e3, plain / ours);
    return 0;
}
