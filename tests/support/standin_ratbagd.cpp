#include "tests/support/standin_ratbagd.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

namespace {

const char kName[] = "org.freedesktop.ratbag1";
const char kHooksPath[] = "/org/tesk/RatbagStandIn";
const char kHooksInterface[] = "org.tesk.RatbagStandIn1";
const char kConnectionName[] = "tesk-standin-hooks";

QDBusConnection hooksConnection()
{
    return QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")),
                                         QString::fromLatin1(kConnectionName));
}

QDBusInterface hooks()
{
    return QDBusInterface(QString::fromLatin1(kName), QString::fromLatin1(kHooksPath),
                          QString::fromLatin1(kHooksInterface), hooksConnection());
}

}  // namespace

bool PrivateSystemBus::start()
{
    if (!m_folder.isValid())
        return false;
    const QString socket = m_folder.filePath(QStringLiteral("system_bus_socket"));
    QFile source(QStringLiteral(TESK_SOURCE_DIR "/tests/ratbag/system_bus.conf"));
    QFile config(m_folder.filePath(QStringLiteral("system.conf")));
    if (!source.open(QIODevice::ReadOnly) || !config.open(QIODevice::WriteOnly))
        return false;
    config.write(source.readAll().replace("@SOCKET@", socket.toUtf8()));
    config.close();
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(5000))
        return false;
    QByteArray address;
    while (!address.contains('\n') && m_bus.waitForReadyRead(5000))
        address += m_bus.readAllStandardOutput();
    if (!address.contains('\n'))
        return false;
    m_address = QString::fromUtf8(address.trimmed());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    return true;
}

void PrivateSystemBus::stop()
{
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
    if (m_bus.state() == QProcess::NotRunning)
        return;
    m_bus.terminate();
    if (!m_bus.waitForFinished(3000))
        m_bus.kill();
    m_bus.waitForFinished(3000);
}

bool StandInRatbagd::start(int api, const QStringList& devices, int commitDelayMs)
{
    QStringList args{QStringLiteral(TESK_SOURCE_DIR "/tests/ratbag/standin_ratbagd.py"),
                     QStringLiteral("--api"), QString::number(api),
                     QStringLiteral("--commit-delay"), QString::number(commitDelayMs)};
    for (const QString& d : devices)
        args << QStringLiteral("--device") << d;
    m_output.clear();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(5000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (!m_output.contains(QLatin1String("ready")) && clock.elapsed() < 15000) {
        if (!m_process.waitForReadyRead(500) && m_process.state() != QProcess::Running)
            break;
        m_output += QString::fromUtf8(m_process.readAll());
    }
    if (!m_output.contains(QLatin1String("ready")))
        m_output += QStringLiteral(" [state %1, error %2]")
                        .arg(m_process.state())
                        .arg(m_process.errorString());
    return m_output.contains(QLatin1String("ready"));
}

void StandInRatbagd::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(3000);
}

QString StandInRatbagd::plug(const QString& file, const QString& sysname)
{
    QDBusReply<QDBusObjectPath> reply = hooks().call(QStringLiteral("Plug"), file, sysname);
    return reply.isValid() ? reply.value().path() : QString();
}

bool StandInRatbagd::unplug(const QString& sysname)
{
    return hooks().call(QStringLiteral("Unplug"), sysname).type() == QDBusMessage::ReplyMessage;
}

bool StandInRatbagd::failNextCommit()
{
    return hooks().call(QStringLiteral("FailNextCommit")).type() == QDBusMessage::ReplyMessage;
}

bool StandInRatbagd::dropNextSet()
{
    return hooks().call(QStringLiteral("DropNextSet")).type() == QDBusMessage::ReplyMessage;
}

bool StandInRatbagd::slowDown(int ms)
{
    return hooks().call(QStringLiteral("SlowDown"), uint(ms)).type() == QDBusMessage::ReplyMessage;
}

bool StandInRatbagd::vanishOnNextCall()
{
    return hooks().call(QStringLiteral("VanishOnNextCall")).type() == QDBusMessage::ReplyMessage;
}

bool StandInRatbagd::sendWrongTypes()
{
    return hooks().call(QStringLiteral("SendWrongTypes")).type() == QDBusMessage::ReplyMessage;
}

bool StandInRatbagd::bloat(const QString& sysname, uint macroEvents, uint listLength,
                           uint nameBytes)
{
    QDBusInterface h = hooks();
    h.setTimeout(120000);
    return h.call(QStringLiteral("Bloat"), sysname, macroEvents, listLength, nameBytes).type()
           == QDBusMessage::ReplyMessage;
}

bool StandInRatbagd::leaveBus(int backAfterMs)
{
    return hooks().call(QStringLiteral("LeaveBus"), uint(backAfterMs)).type()
           == QDBusMessage::ReplyMessage;
}

QMap<QString, uint> StandInRatbagd::calls()
{
    QMap<QString, uint> counts;
    const QDBusMessage reply = hooks().call(QStringLiteral("Calls"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return counts;
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    arg >> counts;
    return counts;
}

bool StandInRatbagd::resetCalls()
{
    return hooks().call(QStringLiteral("ResetCalls")).type() == QDBusMessage::ReplyMessage;
}

QJsonObject StandInRatbagd::held(const QString& sysname)
{
    QDBusReply<QString> reply = hooks().call(QStringLiteral("Held"), sysname);
    return reply.isValid() ? QJsonDocument::fromJson(reply.value().toUtf8()).object()
                           : QJsonObject();
}
