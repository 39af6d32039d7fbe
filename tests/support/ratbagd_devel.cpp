#include "tests/support/ratbagd_devel.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

const char kName[] = "org.freedesktop.ratbag1";
const char kConnectionName[] = "tesk-devel-ratbagd";

QDBusConnection connection()
{
    return QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")),
                                         QString::fromLatin1(kConnectionName));
}

QStringList devices()
{
    QDBusInterface manager(QString::fromLatin1(kName), QStringLiteral("/org/freedesktop/ratbag1"),
                           QStringLiteral("org.freedesktop.DBus.Properties"), connection());
    QDBusReply<QDBusVariant> reply =
        manager.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.ratbag1.Manager"),
                     QStringLiteral("Devices"));
    QStringList paths;
    if (!reply.isValid())
        return paths;
    const QDBusArgument list = reply.value().variant().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QDBusObjectPath p;
        list >> p;
        paths << p.path();
    }
    list.endArray();
    return paths;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

}  // namespace

QString DevelRatbagd::missing()
{
    if (!QFileInfo(QStringLiteral(TESK_RATBAGD_DEVEL)).isExecutable())
        return QStringLiteral(
            "the real ratbagd's developer edition is not built here (it is built from "
            "../shared/ratbagd/, which this checkout lacks)");
    return QString();
}

bool DevelRatbagd::start()
{
    m_output.clear();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(TESK_RATBAGD_DEVEL), {QStringLiteral("--verbose")});
    if (!m_process.waitForStarted(5000))
        return false;
    // It owns its name once it serves; its own default test mouse is listed.
    const bool up = waitFor([&] { return !devices().isEmpty() || !running(); }, 15000);
    return up && running();
}

void DevelRatbagd::stop()
{
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(3000);
}

QString DevelRatbagd::output()
{
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}

QString DevelRatbagd::load(const QString& json)
{
    const QStringList before = devices();
    QDBusInterface manager(QString::fromLatin1(kName), QStringLiteral("/org/freedesktop/ratbag1"),
                           QStringLiteral("org.freedesktop.ratbag1.Manager"), connection());
    QDBusReply<int> reply = manager.call(QStringLiteral("LoadTestDevice"), json);
    if (!reply.isValid() || reply.value() != 0)
        return QString();
    QString added;
    waitFor(
        [&] {
            for (const QString& p : devices())
                if (!before.contains(p))
                    added = p;
            return !added.isEmpty();
        },
        5000);
    m_device = added;
    return added;
}

QString DevelRatbagd::loadMouse(const QString& name)
{
    QFile file(QStringLiteral(TESK_SOURCE_DIR "/tests/ratbag/test_mice/") + name
               + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return load(QString::fromUtf8(file.readAll()));
}

QVariant DevelRatbagd::property(const QString& path, const QString& interface, const QString& name)
{
    QDBusInterface object(QString::fromLatin1(kName), path,
                          QStringLiteral("org.freedesktop.DBus.Properties"), connection());
    QDBusReply<QDBusVariant> reply = object.call(QStringLiteral("Get"), interface, name);
    QVariant value = reply.isValid() ? reply.value().variant() : QVariant();
    // A property whose own type is "v" (a resolution) holds one more.
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

bool DevelRatbagd::set(const QString& path, const QString& interface, const QString& name,
                       const QVariant& value)
{
    QDBusInterface object(QString::fromLatin1(kName), path,
                          QStringLiteral("org.freedesktop.DBus.Properties"), connection());
    return object
               .call(QStringLiteral("Set"), interface, name,
                     QVariant::fromValue(QDBusVariant(value)))
               .type()
           == QDBusMessage::ReplyMessage;
}

bool DevelRatbagd::call(const QString& path, const QString& interface, const QString& method)
{
    QDBusInterface object(QString::fromLatin1(kName), path, interface, connection());
    return object.call(method).type() == QDBusMessage::ReplyMessage;
}

QString DevelRatbagd::ratbagctl(const QStringList& arguments)
{
    auto run = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("ratbagctl"), args);
        if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode()) {
            qWarning("ratbagctl %s failed: %s", qPrintable(args.join(QLatin1Char(' '))),
                     p.readAllStandardError().constData());
            return QString();
        }
        // A command that says nothing answers an empty text, never a null one.
        return QString::fromUtf8(p.readAllStandardOutput()).append(QLatin1String(""));
    };
    // ratbagctl names a mouse by a name of its own: the list says it.
    const QString list = run({QStringLiteral("list")});
    const QString name = list.section(QLatin1Char(':'), 0, 0).trimmed();
    if (name.isEmpty()) {
        qWarning("ratbagctl lists no mouse: %s", qPrintable(list));
        return QString();
    }
    return run(QStringList{name} + arguments);
}

// ---- the monitor -------------------------------------------------------------

bool BusCallMonitor::start()
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("dbus-monitor"),
                    {QStringLiteral("--address"),
                     QString::fromLocal8Bit(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")),
                     QStringLiteral("--monitor"),
                     QStringLiteral("type='method_call',destination='org.freedesktop.ratbag1'")});
    if (!m_process.waitForStarted(5000))
        return false;
    // dbus-monitor says nothing until the first call: a Ping shows it listens.
    reset();
    return m_process.state() == QProcess::Running;
}

void BusCallMonitor::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(3000);
}

void BusCallMonitor::take()
{
    m_pending += QString::fromUtf8(m_process.readAllStandardOutput());
    // A call's header line, then its arguments one per line; a Set's second
    // argument names the property.
    QStringList lines = m_pending.split(QLatin1Char('\n'));
    m_pending = lines.takeLast();
    static QString lastSet;
    int setArguments = 0;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("method call"))) {
            const int at = line.indexOf(QLatin1String("member="));
            const QString member =
                at < 0 ? QString() : line.mid(at + 7).section(QLatin1Char(' '), 0, 0);
            if (member == QLatin1String("Set")) {
                setArguments = 1;
            } else {
                setArguments = 0;
                ++m_calls[member];
            }
            continue;
        }
        if (setArguments > 0 && line.trimmed().startsWith(QLatin1String("string \""))) {
            if (setArguments == 2)
                ++m_calls[QStringLiteral("Set:") + line.trimmed().mid(8).chopped(1)];
            ++setArguments;
            if (setArguments > 2)
                setArguments = 0;
        }
    }
}

void BusCallMonitor::reset()
{
    // A call of the test's own marks the point the counts start from.
    const QString mark = QStringLiteral("Ping");
    QDBusInterface peer(QString::fromLatin1(kName), QStringLiteral("/org/freedesktop/ratbag1"),
                        QStringLiteral("org.freedesktop.DBus.Peer"), connection());
    peer.call(mark);
    waitFor(
        [&] {
            m_process.waitForReadyRead(50);
            take();
            return m_calls.value(mark) > 0;
        },
        5000);
    m_calls.clear();
}

QMap<QString, int> BusCallMonitor::calls()
{
    // What was sent before now has reached the monitor once a new mark has.
    const QDBusConnection c = connection();
    QDBusInterface peer(QString::fromLatin1(kName), QStringLiteral("/org/freedesktop/ratbag1"),
                        QStringLiteral("org.freedesktop.DBus.Peer"), c);
    const int before = m_calls.value(QStringLiteral("Ping"));
    peer.call(QStringLiteral("Ping"));
    waitFor(
        [&] {
            m_process.waitForReadyRead(50);
            take();
            return m_calls.value(QStringLiteral("Ping")) > before;
        },
        5000);
    QMap<QString, int> counted = m_calls;
    counted.remove(QStringLiteral("Ping"));
    return counted;
}
