#include "platform/linux/kwin_input_devices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <cmath>

namespace kwin_input {
namespace {

constexpr int kCallTimeoutMs = 3000;
const QString kService = QStringLiteral("org.kde.KWin");
const QString kManagerPath = QStringLiteral("/org/kde/KWin/InputDevice");
const QString kDeviceInterface = QStringLiteral("org.kde.KWin.InputDevice");

QString devicePath(const QString& device)
{
    return kManagerPath + QLatin1Char('/') + device;
}

QVariant property(const QString& path, const QString& interface, const char* name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QString::fromLatin1(name);
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(get, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// A device name goes into an object path: only the characters KWin's own
// names ("event5") use.
bool isDeviceName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

}  // namespace

QStringList pointers()
{
    QStringList found;
    const QStringList devices =
        property(kManagerPath, QStringLiteral("org.kde.KWin.InputDeviceManager"), "devicesSysNames")
            .toStringList();
    for (const QString& device : devices) {
        if (isDeviceName(device)
            && property(devicePath(device), kDeviceInterface, "pointer").toBool()
            && !property(devicePath(device), kDeviceInterface, "touchpad").toBool())
            found.append(device);
    }
    return found;
}

bool setPointerAcceleration(const QString& device, double unit)
{
    if (!isDeviceName(device))
        return false;
    QDBusMessage set = QDBusMessage::createMethodCall(
        kService, devicePath(device), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Set"));
    set << kDeviceInterface << QStringLiteral("pointerAcceleration")
        << QVariant::fromValue(QDBusVariant(unit));
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(set, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    const std::optional<double> held = pointerAcceleration(device);
    return held && std::abs(*held - unit) < 1e-3;
}

std::optional<double> pointerAcceleration(const QString& device)
{
    if (!isDeviceName(device))
        return std::nullopt;
    bool ok = false;
    const double value =
        property(devicePath(device), kDeviceInterface, "pointerAcceleration").toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

}  // namespace kwin_input
