#include "platform/linux/kde_mouse_settings.h"

#include "platform/desktop_session.h"
#include "platform/linux/kconfig_file.h"
#include "platform/linux/kwin_input_devices.h"
#include "platform/linux/x11_libinput_speed.h"
#include "platform/pointer_speed_scale.h"

#include <QByteArrayList>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QHash>

namespace {

const char kInputFile[] = "kcminputrc";
const char kGlobalsFile[] = "kdeglobals";

using ChangedKeys = QHash<QString, QByteArrayList>;

// What KConfig sends when a file written with notification changes (programs
// that watch the file reload the named keys), and the older signal Plasma's
// mouse settings page still sends for its mouse settings.
void tellKde(const QString& fileName, const QString& group, const QString& key)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    static const bool registered = [] {
        qDBusRegisterMetaType<QByteArrayList>();
        qDBusRegisterMetaType<ChangedKeys>();
        return true;
    }();
    Q_UNUSED(registered);
    QDBusMessage changed = QDBusMessage::createSignal(QLatin1Char('/') + fileName,
                                                      QStringLiteral("org.kde.kconfig.notify"),
                                                      QStringLiteral("ConfigChanged"));
    ChangedKeys keys;
    keys.insert(group, QByteArrayList{key.toUtf8()});
    changed << QVariant::fromValue(keys);
    bus.send(changed);

    // KGlobalSettings: change type "settings changed" (3), category "mouse" (0).
    QDBusMessage legacy = QDBusMessage::createSignal(QStringLiteral("/KGlobalSettings"),
                                                     QStringLiteral("org.kde.KGlobalSettings"),
                                                     QStringLiteral("notifyChange"));
    legacy << 3 << 0;
    bus.send(legacy);
}

bool writeEntry(const char* fileName, const char* group, const char* key, const QString& value)
{
    const QString file = QString::fromLatin1(fileName);
    if (!writeKConfigEntry(kdeConfigPath(file), QString::fromLatin1(group),
                           QString::fromLatin1(key), value))
        return false;
    tellKde(file, QString::fromLatin1(group), QString::fromLatin1(key));
    return true;
}

int readInteger(const char* fileName, const char* group, const char* key)
{
    const auto text = readKConfigEntry(kdeConfigPath(QString::fromLatin1(fileName)),
                                       QString::fromLatin1(group), QString::fromLatin1(key));
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    return ok ? value : MouseSettingValues::kUnknown;
}

// The speed kcminputrc gives the pointers of an X11 session; KDE's default
// (0) when none is written.
int filePointerSpeed()
{
    const auto acceleration =
        readKConfigEntry(kdeConfigPath(QString::fromLatin1(kInputFile)), QStringLiteral("Mouse"),
                         QStringLiteral("XLbInptPointerAcceleration"));
    if (!acceleration)
        return 10;
    bool ok = false;
    const double unit = acceleration->toDouble(&ok);
    return ok ? unitToSpeed(unit) : MouseSettingValues::kUnknown;
}

// The first pointer's speed as KWin holds it.
int kwinPointerSpeed()
{
    const QStringList pointers = kwin_input::pointers();
    const std::optional<double> unit =
        pointers.isEmpty() ? std::nullopt : kwin_input::pointerAcceleration(pointers.first());
    return unit ? unitToSpeed(*unit) : MouseSettingValues::kUnknown;
}

}  // namespace

// In an X11 session KDE applies kcminputrc to the pointers at login, and the
// pointers take the speed now as well, as KDE's settings page does it. In a
// Wayland session KWin drives the pointers: each takes the speed through
// KWin, which stores it itself.
bool KdeMouseSettings::setPointerSpeed(int speed)
{
    if (speed < 1 || speed > 20)
        return false;
    const double unit = speedToUnit(speed);
    if (desktop_session::isWayland()) {
        const QStringList pointers = kwin_input::pointers();
        bool all = !pointers.isEmpty();
        for (const QString& pointer : pointers)
            all = kwin_input::setPointerAcceleration(pointer, unit) && all;
        return all;
    }
    if (!writeEntry(kInputFile, "Mouse", "XLbInptPointerAcceleration",
                    QString::number(unit, 'g', 6)))
        return false;
    setLibinputPointerSpeed(unit);
    return true;
}

// KDE's wheel lines are 1 to 20 with no "a page at a time"; 0 and -1 have
// no KDE value and are refused rather than stored as something else.
bool KdeMouseSettings::setWheelScrollLines(int lines)
{
    if (lines < 1 || lines > 20)
        return false;
    return writeEntry(kGlobalsFile, "KDE", "WheelScrollLines", QString::number(lines));
}

bool KdeMouseSettings::setDoubleClickTime(int milliseconds)
{
    if (milliseconds < 1)
        return false;
    return writeEntry(kGlobalsFile, "KDE", "DoubleClickInterval", QString::number(milliseconds));
}

MouseSettingValues KdeMouseSettings::current()
{
    MouseSettingValues values;
    values.speed = desktop_session::isWayland() ? kwinPointerSpeed() : filePointerSpeed();
    // KDE's defaults stand for a key not written yet.
    const int lines = readInteger(kGlobalsFile, "KDE", "WheelScrollLines");
    values.wheelLines = lines == MouseSettingValues::kUnknown ? 3 : lines;
    const int interval = readInteger(kGlobalsFile, "KDE", "DoubleClickInterval");
    values.doubleClickTime = interval == MouseSettingValues::kUnknown ? 400 : interval;
    return values;
}
