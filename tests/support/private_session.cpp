#include "tests/support/private_session.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>

namespace {

// Alive, and not a zombie waiting for its parent.
bool alive(uint pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
}

}  // namespace

bool PrivateSession::start(const QByteArray& desktop)
{
    if (!m_home.isValid())
        return false;
    const QByteArray path = m_home.path().toUtf8();
    QDir().mkpath(m_home.path() + QStringLiteral("/run"));
    QFile::setPermissions(m_home.path() + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("XDG_RUNTIME_DIR", path + "/run");
    qputenv("GSETTINGS_BACKEND", "keyfile");
    if (desktop.isEmpty())
        qunsetenv("XDG_CURRENT_DESKTOP");
    else
        qputenv("XDG_CURRENT_DESKTOP", desktop);
    // The services the bus starts get its environment, this one.
    m_bus.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(5000))
        return false;
    QByteArray address;
    while (!address.contains('\n') && m_bus.waitForReadyRead(5000))
        address += m_bus.readAllStandardOutput();
    if (!address.contains('\n'))
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
    return true;
}

void PrivateSession::end()
{
    if (m_bus.state() == QProcess::NotRunning)
        return;
    QList<uint> pids;
    QDBusConnection connection = QDBusConnection::sessionBus();
    if (connection.isConnected() && connection.interface()) {
        const QStringList names = connection.interface()->registeredServiceNames().value();
        for (const QString& name : names) {
            const uint pid = connection.interface()->servicePid(name).value();
            if (pid && pid != uint(QCoreApplication::applicationPid())
                && pid != uint(m_bus.processId()) && !pids.contains(pid))
                pids << pid;
        }
    }
    for (uint pid : qAsConst(pids))
        ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer waited;
    waited.start();
    for (uint pid : qAsConst(pids)) {
        while (alive(pid) && waited.elapsed() < 5000)
            QThread::msleep(50);
        if (alive(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
    m_bus.terminate();
    m_bus.waitForFinished(3000);
}
