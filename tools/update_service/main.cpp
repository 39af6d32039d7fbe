// update_service: the loopback stand-in for the update web service.
//
//   update_service --port 0 --answer answer.json --packages DIR [--fault drop --fault-bytes 1000]
//                  [--fault-answer]  (the fault hits the upgrade answer, not the packages)
//                  [--key SECRET.hex] (signs the answer; without it the answer is unsigned)
//                  [--answer-age S] [--answer-lifetime S] [--answer-tampered]
//
// The key file holds a 64-byte Ed25519 secret key in hexadecimal, as the
// package builder takes it: tests/update/keys/test_key.sec for a client that
// trusts the test key. --answer-age issues the answer that many seconds ago
// (older than one the client already took, or, past its lifetime, expired).
//
// Prints "listening on <port>" once it is ready, then one line per request.

#include "tools/update_service/update_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("port (0: any)"),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption answer(QStringLiteral("answer"),
                                    QStringLiteral("file with the upgrade answer"),
                                    QStringLiteral("file"));
    const QCommandLineOption packages(QStringLiteral("packages"),
                                      QStringLiteral("folder of package files"),
                                      QStringLiteral("dir"));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral("none, drop, ignore-range, 404, 416, 500, trickle, huge-length, "
                       "endless, endless-500, endless-302, stall"),
        QStringLiteral("name"));
    const QCommandLineOption faultBytes(QStringLiteral("fault-bytes"),
                                        QStringLiteral("bytes for drop and trickle"),
                                        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption faultPackage(QStringLiteral("fault-package"),
                                          QStringLiteral("only this package file gets the fault"),
                                          QStringLiteral("name"));
    const QCommandLineOption faultInterval(QStringLiteral("fault-interval"),
                                           QStringLiteral("milliseconds between trickle sends"),
                                           QStringLiteral("ms"), QStringLiteral("10"));
    const QCommandLineOption faultAnswer(
        QStringLiteral("fault-answer"),
        QStringLiteral("the fault hits the upgrade answer instead of the packages"));
    const QCommandLineOption key(QStringLiteral("key"),
                                 QStringLiteral("secret key file (hex) the answer is signed with"),
                                 QStringLiteral("file"));
    const QCommandLineOption answerAge(QStringLiteral("answer-age"),
                                       QStringLiteral("the answer was issued this long ago"),
                                       QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption answerLifetime(QStringLiteral("answer-lifetime"),
                                            QStringLiteral("how long the answer holds"),
                                            QStringLiteral("seconds"), QStringLiteral("86400"));
    const QCommandLineOption answerTampered(
        QStringLiteral("answer-tampered"),
        QStringLiteral("the signed answer is changed after signing (its expiry moved)"));
    parser.addOptions({port, answer, packages, fault, faultBytes, faultPackage, faultInterval,
                       faultAnswer, key, answerAge, answerLifetime, answerTampered});
    parser.process(app);

    UpdateService service;
    if (parser.isSet(answer)) {
        QFile f(parser.value(answer));
        if (f.open(QIODevice::ReadOnly))
            service.upgradeAnswer = f.readAll();
    }
    if (parser.isSet(key)) {
        QFile f(parser.value(key));
        if (!f.open(QIODevice::ReadOnly)
            || (service.signingKey = QByteArray::fromHex(f.readAll().trimmed())).size() != 64) {
            std::fprintf(stderr, "update_service: %s holds no secret key\n",
                         qPrintable(parser.value(key)));
            return 2;
        }
    }
    service.answerIssuedIn = -parser.value(answerAge).toLongLong();
    service.answerLifetimeSeconds = parser.value(answerLifetime).toLongLong();
    service.tamperAnswer = parser.isSet(answerTampered);
    service.packageFolder = parser.value(packages);
    service.fault = faultFromName(parser.value(fault));
    service.faultBytes = parser.value(faultBytes).toLongLong();
    service.faultPackage = parser.value(faultPackage);
    service.faultOnAnswer = parser.isSet(faultAnswer);
    service.faultIntervalMs = qMax(1, parser.value(faultInterval).toInt());
    const QString faultName = parser.value(fault);
    if (faultName.startsWith(QLatin1String("endless-")))
        service.faultStatus = faultName.mid(8).toInt();
    if (!service.listen(quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "update_service: cannot listen\n");
        return 1;
    }
    QObject::connect(&service, &UpdateService::requested, [](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    });
    std::printf("listening on %u\n", service.port());
    std::fflush(stdout);
    return app.exec();
}
