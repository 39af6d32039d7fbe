// update_service: the loopback stand-in for the update web service.
//
//   update_service --port 0 --answer answer.json --packages DIR [--fault drop --fault-bytes 1000]
//                  [--fault-answer]  (the fault hits the upgrade answer, not the packages)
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
    parser.addOptions(
        {port, answer, packages, fault, faultBytes, faultPackage, faultInterval, faultAnswer});
    parser.process(app);

    UpdateService service;
    if (parser.isSet(answer)) {
        QFile f(parser.value(answer));
        if (f.open(QIODevice::ReadOnly))
            service.upgradeAnswer = f.readAll();
    }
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
