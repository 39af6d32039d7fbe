#include "platform/linux/xfconf_mouse_settings.h"

#include "platform/pointer_speed_scale.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cmath>

namespace {

constexpr int kCallTimeoutMs = 3000;

QDBusMessage xfconfCall(const char* method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
        QStringLiteral("org.xfce.Xfconf"), QString::fromLatin1(method));
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
}

bool setProperty(const QString& channel, const QString& property, const QVariant& value)
{
    const QDBusMessage reply =
        xfconfCall("SetProperty", {channel, property, QVariant::fromValue(QDBusVariant(value))});
    return reply.type() == QDBusMessage::ReplyMessage;
}

QVariant getProperty(const QString& channel, const QString& property)
{
    const QDBusMessage reply = xfconfCall("GetProperty", {channel, property});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().first().value<QDBusVariant>().variant();
}

const QString kPointers = QStringLiteral("pointers");
const QString kXsettings = QStringLiteral("xsettings");
const QString kDoubleClickTime = QStringLiteral("/Net/DoubleClickTime");

QString accelerationProperty(const QString& pointer)
{
    return QLatin1Char('/') + pointer + QStringLiteral("/Acceleration");
}

// Xfce's acceleration 0..10 over libinput's speed -1..1, as its settings
// daemon maps them; 0.1 is the least it accepts.
double unitToAcceleration(double unit)
{
    return std::max(0.1, (unit + 1.0) * 5.0);
}

double accelerationToUnit(double acceleration)
{
    return acceleration / 5.0 - 1.0;
}

QStringList xServerPointers()
{
    QStringList names;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return names;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; devices && i < count; ++i) {
        const QString name = QString::fromUtf8(devices[i].name);
        // XTest's pointer is no device the user moves.
        if (devices[i].use == XISlavePointer && !name.contains(QLatin1String("XTEST")))
            names.append(name);
    }
    XIFreeDeviceInfo(devices);
    XCloseDisplay(display);
    return names;
}

}  // namespace

QString XfconfMouseSettings::deviceKey(const QString& deviceName)
{
    QString key;
    for (const QChar c : deviceName) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
            || c == QLatin1Char('-'))
            key.append(c);
        else if (c == QLatin1Char(' '))
            key.append(QLatin1Char('_'));
    }
    return key;
}

QStringList XfconfMouseSettings::pointerKeys()
{
    QStringList keys;
    const QDBusMessage reply = xfconfCall("GetAllProperties", {kPointers, QStringLiteral("/")});
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        QVariantMap properties;
        reply.arguments().first().value<QDBusArgument>() >> properties;
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            const QStringList parts = it.key().split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (parts.size() == 2 && parts.at(1) == QLatin1String("Acceleration"))
                keys.append(parts.at(0));
        }
    }
    for (const QString& name : xServerPointers()) {
        const QString key = deviceKey(name);
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

// Every pointer gets the speed; the answer is true only when each of them
// holds it afterwards.
bool XfconfMouseSettings::setPointerSpeed(int speed)
{
    if (speed < 1 || speed > 20)
        return false;
    const QStringList pointers = pointerKeys();
    if (pointers.isEmpty())
        return false;
    const double acceleration = unitToAcceleration(speedToUnit(speed));
    bool all = true;
    for (const QString& pointer : pointers) {
        const QString property = accelerationProperty(pointer);
        bool ok = false;
        all = setProperty(kPointers, property, acceleration)
              && unitToSpeed(accelerationToUnit(getProperty(kPointers, property).toDouble(&ok)))
                     == speed
              && ok && all;
    }
    return all;
}

bool XfconfMouseSettings::setDoubleClickTime(int milliseconds)
{
    if (milliseconds < 1)
        return false;
    bool ok = false;
    return setProperty(kXsettings, kDoubleClickTime, milliseconds)
           && getProperty(kXsettings, kDoubleClickTime).toInt(&ok) == milliseconds && ok;
}

MouseSettingValues XfconfMouseSettings::current()
{
    MouseSettingValues values;
    for (const QString& pointer : pointerKeys()) {
        bool ok = false;
        const double acceleration =
            getProperty(kPointers, accelerationProperty(pointer)).toDouble(&ok);
        if (ok) {
            values.speed = unitToSpeed(accelerationToUnit(acceleration));
            break;
        }
    }
    if (values.speed == MouseSettingValues::kUnknown)
        values.speed = 10;  // no pointer set yet: Xfce's default
    bool ok = false;
    const int time = getProperty(kXsettings, kDoubleClickTime).toInt(&ok);
    values.doubleClickTime = ok ? time : 400;  // the xsettings default
    return values;
}
