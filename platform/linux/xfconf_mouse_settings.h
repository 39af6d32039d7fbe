#pragma once
// Pointer settings of Xfce, kept by its configuration daemon (xfconfd, on
// the session bus): each pointer's acceleration in the channel "pointers"
// ("/<device>/Acceleration", 0.1..10, 5 the default) and the double-click
// time in "xsettings" ("/Net/DoubleClickTime"). Xfce's settings daemon
// applies a change at once. Xfce has no wheel-lines setting.

#include "platform/mouse_settings.h"

#include <QStringList>

class XfconfMouseSettings : public MouseSettings
{
public:
    QString desktop() const override { return QStringLiteral("Xfce"); }
    SettingReach reach(MouseSetting setting) const override
    {
        return setting == MouseSetting::WheelLines ? SettingReach::Nowhere
                                                   : SettingReach::KeptByDesktop;
    }
    bool setPointerSpeed(int speed) override;
    bool setWheelScrollLines(int) override { return false; }
    bool setDoubleClickTime(int milliseconds) override;
    MouseSettingValues current() override;

    // Xfce's name for a pointer: letters, digits, "_" and "-" kept, spaces
    // made "_", anything else left out.
    static QString deviceKey(const QString& deviceName);

private:
    // The pointers Xfce keeps settings for, and the X server's pointers.
    QStringList pointerKeys();
};
