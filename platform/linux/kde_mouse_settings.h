#pragma once
// Pointer settings of KDE Plasma, kept in its configuration files: pointer
// acceleration in kcminputrc ("Mouse", "XLbInptPointerAcceleration", -1..1;
// in a Wayland session KWin keeps it per pointer), wheel lines and
// double-click time in kdeglobals ("KDE", "WheelScrollLines",
// "DoubleClickInterval"). After a write KDE is told on the session bus, as
// its own settings pages do, so running programs read the files again.

#include "platform/mouse_settings.h"

class KdeMouseSettings : public MouseSettings
{
public:
    QString desktop() const override { return QStringLiteral("KDE"); }
    SettingReach reach(MouseSetting) const override { return SettingReach::KeptByDesktop; }
    bool setPointerSpeed(int speed) override;
    bool setWheelScrollLines(int lines) override;
    bool setDoubleClickTime(int milliseconds) override;
    MouseSettingValues current() override;
};
