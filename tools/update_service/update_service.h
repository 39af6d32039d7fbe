#pragma once
// A stand-in for the maker's update web service on the loopback interface:
// it answers the upgrade query with a configured JSON text, signed as the
// real service signs it (update/package/signed_answer.h) when it is given
// a secret key, and serves package files from a folder with byte ranges,
// with faults that can be switched on to show how the client copes with a
// bad network or server, or with answers it must not trust.

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class UpdateService : public QObject
{
    Q_OBJECT
public:
    enum class Fault {
        None,
        DropAfter,    // close the connection after `faultBytes` body bytes
        IgnoreRange,  // answer 200 with the whole file whatever Range says
        Always416,    // answer 416 to every package request
        ServerError,  // answer 500
        NotFound,     // answer 404
        Trickle,      // send the body slowly, `faultBytes` bytes every `faultIntervalMs`
        HugeLength,   // announce `faultBytes` as the length, then send the file
        Endless,      // status `faultStatus`, no length, bytes without end (64 MiB at most)
        Stall,        // send `faultBytes` bytes, then nothing (closed after 60 s)
    };

    explicit UpdateService(QObject* parent = nullptr);
    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const;

    // What "/api/system/upgrade" answers.
    QByteArray upgradeAnswer = "{\"code\":1}";
    // The secret key (64 bytes) the answer is signed with; empty: it goes
    // out as it is, unsigned. A signed answer that is a JSON object gets
    // "issued" and "expires" unless it names them itself.
    QByteArray signingKey;
    // The answer is issued this many seconds from now (negative: before)
    // and holds for `answerLifetimeSeconds`.
    qint64 answerIssuedIn = 0;
    qint64 answerLifetimeSeconds = 24 * 3600;
    // Signed, then changed on the way: its expiry moved a month later, as
    // one between the client and the service would to keep it going.
    bool tamperAnswer = false;
    // The answer as it goes out now.
    QByteArray answerToSend() const;
    // Where "/packages/<name>" files come from.
    QString packageFolder;
    Fault fault = Fault::None;
    qint64 faultBytes = 0;
    int faultIntervalMs = 10;  // Trickle
    int faultStatus = 200;     // Endless: 200, or an answer with no package (302, 500)
    // The package file the fault hits; empty: every package.
    QString faultPackage;
    // The fault hits the upgrade answer instead of the packages (an update
    // service that fails, stalls or drops the line while it answers).
    bool faultOnAnswer = false;
    // Every request line and its Range header, in order ("GET /x?y | bytes=0-").
    QStringList requests;

signals:
    void requested(const QString& line);

private:
    void serve(QTcpSocket* socket, const QByteArray& head);
    QTcpServer m_server;
};

// A fault by name: none, drop, ignore-range, 404, 416, 500, trickle,
// huge-length, endless, stall, endless-500, endless-302.
UpdateService::Fault faultFromName(const QString& name);
