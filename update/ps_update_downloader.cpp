#include "update/ps_update_downloader.h"

#include "base/logging.h"
#include "base/program_paths.h"
#include "base/ui_texts.h"
#include "update/package/client_install.h"
#include "update/package/update_package.h"
#include "update/update_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstdlib>

// The name this part's log lines carry.
constexpr char kLogSource[] = "pspecific_wnd";

namespace {

constexpr qint64 kResumeUnit = 102400;

// Milliseconds as whole seconds, rounded up (a limit under a second is not "0 s").
int seconds(int ms)
{
    return qMax(1, (ms + 999) / 1000);
}

bool expectedStatus(int code)
{
    return code == 200 || code == 206 || code == 416;
}

// Only these answers carry package bytes (a 416 body is the server's message).
bool carriesPackage(int code)
{
    return code == 200 || code == 206;
}

// The server says it has no such package: not a network fault.
bool packageMissing(int code)
{
    return code == 404 || code == 410;
}

// Deletes the plain files directly in `folder` (creating it when missing),
// sparing `keep`.
void cleanFolder(const QString& folder, const QString& keep = QString())
{
    QDir dir(folder);
    if (!dir.exists()) {
        QDir().mkpath(folder);
        return;
    }
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.absoluteFilePath() != QFileInfo(keep).absoluteFilePath())
            QFile::remove(f.absoluteFilePath());
}

}  // namespace

QString PsUpdateDownloader::outputFileName(const QString& url)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("/([^/\\?]+)(\\?|$)")).match(url);
    if (m.hasMatch())
        return m.captured(1);
    return QStringLiteral("tupdate-%1").arg(std::rand());
}

QString PsUpdateDownloader::safeOutputFileName(const QString& url)
{
    const QString name = outputFileName(url);
    // A plain name of the web's usual characters, not hidden, and not one
    // of the names the install keeps beside the package.
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z0-9_%+=-][A-Za-z0-9._%+=-]{0,99}$"));
    if (!plain.match(name).hasMatch() || isInstallCacheName(name))
        return QStringLiteral("tupdate-%1").arg(std::rand());
    return name;
}

PsUpdateDownloader::PsUpdateDownloader(QThread* thread, const QString& url, const QString& kind,
                                       const QByteArray& publicKey)
    : m_url(url)
    , m_kind(kind)
    , m_expected{kind, installedVersion(kind), publicKey}
{
    qRegisterMetaType<DownloadFailure>();
    m_manager = new QNetworkAccessManager(this);
    m_stallTimer = new QTimer(this);
    m_stallTimer->setSingleShot(true);
    connect(m_stallTimer, &QTimer::timeout, this, &PsUpdateDownloader::stalled);
    m_rateTimer = new QTimer(this);
    connect(m_rateTimer, &QTimer::timeout, this, &PsUpdateDownloader::checkRate);
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &PsUpdateDownloader::timeIsUp);
    moveToThread(thread);
    connect(thread, &QThread::started, this, &PsUpdateDownloader::start);

    const QString kindFolder = updateCacheFolder(kind);
    m_output.setFileName(kindFolder + QLatin1Char('/') + safeOutputFileName(url));
    // The install lock stays: the Updater and the client share it.
    cleanFolder(updateCacheFolder(QString()),
                updateCacheFolder(QString()) + QLatin1Char('/') + QLatin1String(kInstallLockName));
    cleanFolder(kindFolder, m_output.fileName());

    const qint64 size = m_output.exists() ? m_output.size() : 0;
    if (size > 0) {
        const qint64 resumable = size / kResumeUnit * kResumeUnit;
        if (resumable == size) {
            m_downloaded = size;
        } else if (resumable > 0 && m_output.resize(resumable)) {
            m_downloaded = resumable;
        }
    }
    if (m_downloaded == 0)
        m_output.remove();
}

PsUpdateDownloader::~PsUpdateDownloader()
{
    if (m_reply)
        m_reply->deleteLater();
}

qint64 PsUpdateDownloader::downloadedBytes()
{
    QMutexLocker lock(&m_mutex);
    return m_downloaded;
}

void PsUpdateDownloader::start()
{
    // The address comes from the service's answer: nothing but the web.
    const QString scheme = QUrl(m_url, QUrl::TolerantMode).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        explain(DownloadFailure::ServerError,
                uiText("updateDetailAddressRefused", "Not a web address: %1").arg(m_url));
        emit downLoadFailed();
        return;
    }
    if (m_downloaded > m_limits.maxPackageBytes) {
        discard(DownloadFailure::Refused, uiText("updateDetailTooLarge", "Larger than %1 bytes: %2")
                                              .arg(m_limits.maxPackageBytes)
                                              .arg(m_url));
        return;
    }
    m_elapsed.start();
    m_deadline->start(m_limits.maxDurationMs);
    sendRequest();
}

void PsUpdateDownloader::stalled()
{
    stopSlow(
        uiText("updateDetailStalled", "Nothing arrived for %1 s.").arg(seconds(m_limits.stallMs)));
}

void PsUpdateDownloader::checkRate()
{
    const qint64 now = downloadedBytes();
    const qint64 got = now - m_windowStart;
    m_windowStart = now;
    if (got < m_limits.minBytesPerWindow) {
        stopSlow(uiText("updateDetailTrickle", "Less than %1 KB arrived in %2 s.")
                     .arg(m_limits.minBytesPerWindow / 1024)
                     .arg(seconds(m_limits.rateWindowMs)));
        return;
    }
    if (cannotFinishInTime(now, got))
        stopRequest(DownloadFailure::TooLong,
                    uiText("updateDetailCannotFinish",
                           "%1 KB of %2 KB arrived in %3 s: at this pace the rest would not "
                           "arrive within the %4 s a download may take.")
                        .arg((now - m_requestStart) / 1024)
                        .arg(m_requestTotal / 1024)
                        .arg(seconds(int(m_elapsed.elapsed())))
                        .arg(seconds(m_limits.maxDurationMs)));
}

bool PsUpdateDownloader::cannotFinishInTime(qint64 onDisk, qint64 lastWindow) const
{
    if (m_requestTotal <= 0 || !m_elapsed.isValid())
        return false;
    const qint64 got = onDisk - m_requestStart;
    const qint64 remaining = m_requestTotal - got;
    if (remaining <= 0)
        return false;
    const qint64 elapsed = qMax<qint64>(1, m_elapsed.elapsed());
    const qint64 left = m_limits.maxDurationMs - elapsed;
    // Bytes per millisecond: the better of the two, so a passing dip or a
    // slow start alone does not end a download that would finish.
    const double pace = qMax(double(got) / double(elapsed),
                             double(lastWindow) / double(qMax(1, m_limits.rateWindowMs)));
    return left <= 0 || pace * double(left) < double(remaining);
}

void PsUpdateDownloader::timeIsUp()
{
    stopRequest(DownloadFailure::TooLong,
                uiText("updateDetailTimeIsUp", "Not finished within the %1 s a download may take.")
                    .arg(seconds(m_limits.maxDurationMs)));
}

void PsUpdateDownloader::stopSlow(const QString& reason)
{
    stopRequest(DownloadFailure::TooSlow, reason);
}

void PsUpdateDownloader::stopRequest(DownloadFailure why, const QString& reason)
{
    if (!m_reply)
        return;
    m_stallTimer->stop();
    m_rateTimer->stop();
    m_deadline->stop();
    explain(why, reason + QLatin1Char('\n') + m_url);
    // What arrived is kept for a resume, up to the last byte read: an
    // aborted answer can no longer be read.
    const int code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (carriesPackage(code) && !appendReceived())
        return;        // discarded, and said so
    m_reply->abort();  // reported as a failure
}

void PsUpdateDownloader::explain(DownloadFailure why, const QString& details)
{
    if (m_explained)
        return;
    m_explained = true;
    LOG_WARNING_AS(kLogSource, QStringLiteral("Update Error: ") + details);
    emit failureExplained(why, details);
}

void PsUpdateDownloader::explainStatus(int code)
{
    explain(packageMissing(code) ? DownloadFailure::PackageMissing : DownloadFailure::ServerError,
            QStringLiteral("HTTP %1\n").arg(code) + m_url);
}

void PsUpdateDownloader::answerStarted()
{
    if (!m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    const int code = status.toInt();
    if (carriesPackage(code))
        return;
    if (code == 416) {
        // The file is complete already; the answer's body is the server's
        // message, not wanted. The failure path unpacks what is on disk.
        m_reply->abort();
        return;
    }
    // A redirect or an error page: nothing of it is read or kept, however
    // long it goes on.
    explainStatus(code);
    discard(DownloadFailure::ServerError, QString());
}

void PsUpdateDownloader::discard(DownloadFailure why, const QString& details)
{
    explain(why, details);
    m_stallTimer->stop();
    m_rateTimer->stop();
    m_deadline->stop();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    discardPartial();
    emit downLoadFailed();
}

void PsUpdateDownloader::sendRequest()
{
    m_requestStart = downloadedBytes();
    m_windowStart = m_requestStart;
    m_stallTimer->start(m_limits.stallMs);
    m_rateTimer->start(m_limits.rateWindowMs);
    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    request.setRawHeader("Range", "bytes=" + QByteArray::number(downloadedBytes()) + "-");
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    if (m_reply)
        m_reply->deleteLater();
    m_reply = m_manager->get(request);
    // Whatever the server sends, the network layer holds at most this much
    // of it before it is read (and an answer without a package is never
    // read).
    m_reply->setReadBufferSize(kReplyBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PsUpdateDownloader::answerStarted);
    connect(m_reply, &QNetworkReply::readyRead, this, &PsUpdateDownloader::partArrived);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &PsUpdateDownloader::partFinished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &PsUpdateDownloader::partFailed);
}

void PsUpdateDownloader::partFinished(qint64 got, qint64 total)
{
    if (!m_reply)
        return;
    m_stallTimer->start(m_limits.stallMs);
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (!expectedStatus(code)) {
            answerStarted();  // drops it, if the status notice did not already
            return;
        }
        if (refuseAnnouncedSize())
            return;
        // A 416 says the file is complete already; its body is the server's
        // message and must not end up in the package.
        if (code == 416)
            return;
    }
    if (total > 0)
        m_requestTotal = total;
    emit finishPart(got, total);
    if (!appendReceived())
        return;
    // An unknown total (-1) waits for a known end instead of ending at once.
    if (total >= 0 && got >= total) {
        m_stallTimer->stop();
        m_rateTimer->stop();
        m_deadline->stop();
        m_reply->deleteLater();
        m_reply = nullptr;
        m_output.close();
        emit downLoadFinished();
        unpackPackage();
    }
}

void PsUpdateDownloader::partArrived()
{
    // The network layer reports progress at most every 100 ms; taking the
    // bytes as they come keeps the reply's buffer small and the download
    // as fast as the connection. Progress, completion and every status rule
    // stay with partFinished.
    if (!m_reply)
        return;
    m_stallTimer->start(m_limits.stallMs);
    const int code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (carriesPackage(code) && !refuseAnnouncedSize())
        appendReceived();
}

bool PsUpdateDownloader::refuseAnnouncedSize()
{
    // The announced length already says whether the package is too big:
    // nothing of it is taken then.
    const int code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const qint64 announced = length + (code == 206 ? m_requestStart : 0);
    if (!carriesPackage(code) || length <= 0 || announced <= m_limits.maxPackageBytes)
        return false;
    discard(DownloadFailure::Refused,
            uiText("updateDetailAnnounced", "%1 bytes announced, more than %2: %3")
                .arg(announced)
                .arg(m_limits.maxPackageBytes)
                .arg(m_url));
    return true;
}

bool PsUpdateDownloader::appendReceived()
{
    if (!m_output.isOpen() && !m_output.open(QIODevice::Append)) {
        discard(DownloadFailure::CannotWrite,
                m_output.errorString() + QLatin1Char('\n') + m_output.fileName());
        return false;
    }
    const QByteArray bytes = m_reply->readAll();
    if (bytes.isEmpty())
        return true;
    if (downloadedBytes() + bytes.size() > m_limits.maxPackageBytes) {
        discard(DownloadFailure::Refused, uiText("updateDetailTooLarge", "Larger than %1 bytes: %2")
                                              .arg(m_limits.maxPackageBytes)
                                              .arg(m_url));
        return false;
    }
    // A full disk takes part of it or nothing: the file would be a damaged
    // package, refused at the end as if the server had sent it so.
    const qint64 written = m_output.write(bytes);
    if (written != bytes.size() || !m_output.flush()) {
        discard(DownloadFailure::CannotWrite,
                m_output.errorString() + QLatin1Char('\n') + m_output.fileName());
        return false;
    }
    QMutexLocker lock(&m_mutex);
    m_downloaded += bytes.size();
    return true;
}

void PsUpdateDownloader::discardPartial()
{
    // What came is not kept: this kind's cache goes, so the next attempt
    // starts over. Another kind's download (a ready client) is not touched.
    m_output.close();
    deleteFolderSilently(updateCacheFolder(m_kind));
    QMutexLocker lock(&m_mutex);
    m_downloaded = 0;
}

void PsUpdateDownloader::partFailed(QNetworkReply::NetworkError)
{
    if (!m_reply)
        return;
    const QString error = m_reply->errorString();
    m_stallTimer->stop();
    m_rateTimer->stop();
    m_deadline->stop();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // What arrived before the connection broke is good data: the network
    // layer may report the error before the last progress step, and those
    // bytes would otherwise be lost to the resume.
    if (carriesPackage(status) && m_reply->isOpen())
        appendReceived();
    m_reply->deleteLater();
    m_reply = nullptr;
    if (status == 416) {
        m_output.close();
        unpackPackage();
        return;
    }
    m_output.close();
    // An unexpected status wipes the cache whether or not a progress step
    // saw it first (the network layer may report the error alone).
    if (status != 0 && !expectedStatus(status)) {
        explainStatus(status);
        discardPartial();
    } else {
        // No answer at all, or the line broke: the network's fault.
        explain(DownloadFailure::Unreachable, error + QLatin1Char('\n') + m_url);
    }
    emit downLoadFailed();
}

void PsUpdateDownloader::unpackPackage()
{
    QString version, error;
    UnpackFailure failure = UnpackFailure::Refused;
    // A client package is kept beside its ready folder: should the install
    // need administrator rights, the elevated Updater checks it again.
    const QString keepAs = m_kind == QLatin1String("client")
                               ? ClientInstall{programFolder(), {}}.packagePath()
                               : QString();
    if (!unpackPackageFile(m_output.fileName(), updateCacheFolder(m_kind), m_expected, &version,
                           &error, &failure, keepAs)) {
        LOG_WARNING_AS(kLogSource, error.isEmpty()
                                       ? QStringLiteral("Update Error: the package is damaged")
                                       : error);
        // A package that fails verification is not resumed again: the next
        // attempt starts over. Other kinds' downloads stay as they are.
        discardPartial();
        if (failure == UnpackFailure::CannotWrite) {
            // A sound package the disk would not take: not a refusal.
            explain(DownloadFailure::CannotWrite, error);
            emit downLoadFailed();
            return;
        }
        emit packageRefused(error.isEmpty() ? QStringLiteral("the package is damaged") : error);
        return;
    }
    emit unpressFinished(version);
}
