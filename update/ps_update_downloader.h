#pragma once
// Fetches one update package into "tupdates/<kind>/" on a thread of its
// own, resuming a partial file left by an earlier attempt at a multiple of
// 102,400 bytes, and unpacks it when it is complete. The server is not
// trusted: only http and https addresses are fetched, a package larger than
// the limit (announced or received) is refused and deleted, an answer that
// carries no package (a redirect, an error page) is dropped unread, a
// connection that sends nothing for a while or too little over a longer
// while is dropped, one that cannot finish within the time a download may
// take is ended, and the package must be signed for this kind with a
// version newer than the installed one.

#include "update/package/update_package.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>

class QNetworkAccessManager;
class QThread;
class QTimer;

struct DownloadLimits
{
    qint64 maxPackageBytes = qint64(512) << 20;
    int stallMs = 30000;  // without a byte for this long, the download fails
    // A trickle that keeps the stall timer alive is no download either:
    // fewer bytes than this in a window of rateWindowMs fail it (32 KiB per
    // 30 s, about 1 KB/s).
    qint64 minBytesPerWindow = 32 * 1024;
    int rateWindowMs = 30000;
    // The floor alone would let a server draw 512 MiB out over days: a
    // download ends once it has taken this long (an hour, which the dialog
    // names), and as soon as the package's size is known and, at the pace it
    // goes (the better of its pace so far and in the last rate window), the
    // rest cannot arrive in the time left.
    int maxDurationMs = 60 * 60 * 1000;
};

// The most of an answer the network layer holds before it is read.
constexpr qint64 kReplyBufferBytes = 1 << 20;

// Why a download failed, as the user is told it.
enum class DownloadFailure {
    Unreachable,     // no connection to the server, or it went away
    TooSlow,         // too little arrived for too long
    TooLong,         // at its pace it cannot finish within maxDurationMs
    PackageMissing,  // the server has no such package (404, 410)
    ServerError,     // the server answered something else than the package
    Refused,         // what came is no package of ours (too large, not signed)
    CannotWrite,     // the disk is full, or the update cache cannot be written
};
Q_DECLARE_METATYPE(DownloadFailure)

class PsUpdateDownloader : public QObject
{
    Q_OBJECT
public:
    // The package must be signed with the secret half of `publicKey`.
    PsUpdateDownloader(QThread* thread, const QString& url, const QString& kind,
                       const QByteArray& publicKey);
    ~PsUpdateDownloader() override;

    // The output file's name for `url`: its last path segment, or
    // "tupdate-<n>" when it has none.
    static QString outputFileName(const QString& url);
    // The name the package is saved under: outputFileName(), unless that is
    // one of the install's own names or not a plain file name, which
    // becomes "tupdate-<n>".
    static QString safeOutputFileName(const QString& url);
    QString outputPath() const { return m_output.fileName(); }
    qint64 downloadedBytes();
    // Before the thread starts.
    void setLimits(const DownloadLimits& limits) { m_limits = limits; }

signals:
    void finishPart(qint64 got, qint64 total);
    void downLoadFinished();
    void downLoadFailed();
    // Why the download failed, emitted just before downLoadFailed():
    // what the user is told, and the technical details (the address, the
    // HTTP status, the error).
    void failureExplained(DownloadFailure why, QString details);
    void unpressFinished(QString version);
    // The package arrived but was refused (not signed by the maker's key,
    // not for this kind, not newer, damaged); it has been deleted.
    void packageRefused(QString reason);

public slots:
    void start();
    void partFinished(qint64 got, qint64 total);
    void partFailed(QNetworkReply::NetworkError e);
    void sendRequest();

private:
    void unpackPackage();
    void partArrived();
    void stalled();
    // The answer's status is in: one that carries no package is dropped.
    void answerStarted();
    // Every rate window: too few bytes in it fail the download.
    void checkRate();
    // Stops the running request as a failure (what arrived stays for a
    // resume), saying why.
    void stopSlow(const QString& reason);
    void stopRequest(DownloadFailure why, const QString& reason);
    // The download has taken as long as a download may.
    void timeIsUp();
    // At the pace it goes, the rest of the package cannot arrive in the
    // time left (`onDisk`: the bytes in the file now; `lastWindow`: those of
    // the rate window just ended).
    bool cannotFinishInTime(qint64 onDisk, qint64 lastWindow) const;
    // Says why the download failed (once: the first reason stands) and
    // logs it.
    void explain(DownloadFailure why, const QString& details);
    // A status that carries no package, as the user is told it.
    void explainStatus(int code);
    // Appends what the reply holds to the output file; false when the file
    // cannot be opened or the package grows past the limit.
    bool appendReceived();
    // Drops this download and reports it failed: the reply, and this kind's
    // cache with the partial file, so the next attempt starts over.
    void discard(DownloadFailure why, const QString& details);
    // Deletes this kind's cache; other kinds' downloads are not touched.
    void discardPartial();
    // Refuses (discards) a reply whose announced length is over the limit.
    bool refuseAnnouncedSize();

    QString m_url;
    QString m_kind;
    PackageExpectation m_expected;
    DownloadLimits m_limits;
    QNetworkAccessManager* m_manager = nullptr;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_stallTimer = nullptr;
    QTimer* m_rateTimer = nullptr;
    QTimer* m_deadline = nullptr;
    QElapsedTimer m_elapsed;     // since start()
    qint64 m_requestTotal = -1;  // the bytes this request brings, once known
    qint64 m_windowStart = 0;    // bytes on disk when the rate window began
    qint64 m_downloaded = 0;
    qint64 m_requestStart = 0;  // bytes on disk when the request went out
    QFile m_output;
    QMutex m_mutex;
    bool m_explained = false;
};
