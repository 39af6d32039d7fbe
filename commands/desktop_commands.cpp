// The desktop's own mouse settings, and what the session lets this program
// reach: the system screen reads and changes the first, the settings and
// macro screens say what the second means for hot keys and recording.

#include "commands/argument_readings.h"
#include "commands/command_host.h"
#include "commands/command_registry.h"
#include "commands/double_click.h"
#include "device/device_library_choice.h"
#include "platform/desktop_session.h"
#include "platform/global_hotkeys.h"
#include "platform/mouse_settings.h"
#include "platform/platform.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonValue known(int value)
{
    return value == MouseSettingValues::kUnknown ? QJsonValue() : QJsonValue(value);
}

void modifyMouseSpeed(CommandHost&, const QVariantMap& params, const CallbackPtr& callback)
{
    if (platform::mouseSettings().setPointerSpeed(readInteger(params, QStringLiteral("speednum"))))
        callback->Success(QStringLiteral("modifyMouseSpeed success"));
    else
        callback->Failure(0, QStringLiteral("modifyMouseSpeed failed"));
}

void modifyMouseScrollLines(CommandHost&, const QVariantMap& params, const CallbackPtr& callback)
{
    if (platform::mouseSettings().setWheelScrollLines(
            readInteger(params, QStringLiteral("linenum"))))
        callback->Success(QStringLiteral("modifyMouseScrollLines success"));
    else
        callback->Failure(0, QStringLiteral("modifyMouseScrollLines failed"));
}

// The desktop's time also becomes this program's own at once, so the page's
// double-click test follows it.
void modifyMouseDoubleClick(CommandHost&, const QVariantMap& params, const CallbackPtr& callback)
{
    const int time = doubleClickTime(readInteger(params, QStringLiteral("position")));
    if (time < 0 || !platform::mouseSettings().setDoubleClickTime(time))
        return callback->Failure(0, QStringLiteral("modifyMouseDoubleClick failed"));
    QApplication::setDoubleClickInterval(time);
    callback->Success(QStringLiteral("modifyMouseDoubleClick success"));
}

QString settingReachName(SettingReach reach)
{
    switch (reach) {
    case SettingReach::Nowhere: return QStringLiteral("none");
    case SettingReach::KeptByDesktop: return QStringLiteral("kept");
    case SettingReach::UntilLogOut: return QStringLiteral("untilLogOut");
    case SettingReach::ThisProgramsOwn: break;
    }
    return QStringLiteral("thisProgram");
}

// {"desktop":"GNOME","speed":10,"lines":null,"linesSupported":false,
//  "doubleClick":400,"doubleClickPosition":8,"doubleClickTimes":[970,…],
//  "reach":{"speed":"kept","lines":"none","doubleClick":"kept"}}:
// what the desktop holds now (null where it has no such setting or it could
// not be read), the slider position nearest its double-click time, the
// times the slider offers, and whom a change of each setting reaches for how
// long ("kept" by the desktop, "untilLogOut", "thisProgram" until it quits,
// or "none").
void getMouseSettings(CommandHost&, const QVariantMap&, const CallbackPtr& callback)
{
    MouseSettings& settings = platform::mouseSettings();
    const MouseSettingValues values = settings.current();
    const QJsonObject answer{
        {QStringLiteral("desktop"), settings.desktop()},
        {QStringLiteral("speed"), known(values.speed)},
        {QStringLiteral("lines"), known(values.wheelLines)},
        {QStringLiteral("linesSupported"), settings.hasWheelScrollLines()},
        {QStringLiteral("doubleClick"), known(values.doubleClickTime)},
        {QStringLiteral("doubleClickPosition"),
         values.doubleClickTime == MouseSettingValues::kUnknown
             ? QJsonValue()
             : QJsonValue(doubleClickPosition(values.doubleClickTime))},
        {QStringLiteral("doubleClickTimes"), QJsonArray::fromVariantList([] {
             QVariantList times;
             for (int time : doubleClickTimes())
                 times << time;
             return times;
         }())},
        {QStringLiteral("reach"),
         QJsonObject{
             {QStringLiteral("speed"),
              settingReachName(settings.reach(MouseSetting::PointerSpeed))},
             {QStringLiteral("lines"), settingReachName(settings.reach(MouseSetting::WheelLines))},
             {QStringLiteral("doubleClick"),
              settingReachName(settings.reach(MouseSetting::DoubleClickTime))},
         }},
    };
    callback->Success(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

QString reachName(GlobalHotkeys::Reach reach)
{
    switch (reach) {
    case GlobalHotkeys::Reach::Everywhere: return QStringLiteral("everywhere");
    case GlobalHotkeys::Reach::ThroughDesktop: return QStringLiteral("desktop");
    case GlobalHotkeys::Reach::XApplicationsOnly: break;
    }
    return QStringLiteral("xApplications");
}

// {"wayland":true,"tray":false,"hotkeys":"desktop","recording":"xApplications",
//  "deviceLibrary":"libhx-ratbag.so"}: where hot keys and macro recording
// reach in this session, and which mice the client serves (the copy's
// default when the user chose none).
void getSession(CommandHost& host, const QVariantMap&, const CallbackPtr& callback)
{
    const bool wayland = desktop_session::isWayland();
    const QJsonObject answer{
        {QStringLiteral("wayland"), wayland},
        // Whether the window's close can keep the program in a tray.
        {QStringLiteral("tray"), host.trayAvailable()},
        {QStringLiteral("hotkeys"), reachName(platform::globalHotkeys().reach())},
        {QStringLiteral("recording"),
         wayland ? QStringLiteral("xApplications") : QStringLiteral("everywhere")},
        {QStringLiteral("deviceLibrary"), currentDeviceLibraryChoice().fileName},
    };
    callback->Success(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

}  // namespace

QVector<CommandEntry> desktopCommandEntries()
{
    return {
        {"modifyMouseSpeed", {"speednum"}, &modifyMouseSpeed},
        {"modifyMouseScrollLines", {"linenum"}, &modifyMouseScrollLines},
        {"modifyMouseDoubleClick", {"position"}, &modifyMouseDoubleClick},
        {"getMouseSettings", {}, &getMouseSettings},
        {"getSession", {}, &getSession},
    };
}
