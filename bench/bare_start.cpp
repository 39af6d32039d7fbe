// Baseline for the start-up benchmark: the least a Qt program does to reach a
// running event loop with a window and a local server that answers.

#include <QApplication>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    QLocalServer server;
    // Where the client listens: its channel in the user's runtime folder.
    const QString name = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                         + QStringLiteral("/tesk-3c5e0b7d");
    QLocalServer::removeServer(name);
    server.listen(name);
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* s = server.nextPendingConnection())
            QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                s->readAll();
                s->write("RES:" + QByteArray::number(QCoreApplication::applicationPid()) + ';');
            });
    });
    return app.exec();
}
