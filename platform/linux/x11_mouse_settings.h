#pragma once
// Pointer settings of a session without a settings store this program can
// write: pointer speed goes to the X server's pointer control (and libinput's
// speed of each pointer), which every program follows until the user logs
// out; wheel lines and double-click time go to this application alone, until
// it quits. Nothing is kept after that.

#include "platform/mouse_settings.h"

class X11MouseSettings : public MouseSettings
{
public:
    // The wheel lines that mean "a page at a time".
    static constexpr int kPageAtATime = 10000;
    QString desktop() const override { return QStringLiteral("X11"); }
    SettingReach reach(MouseSetting setting) const override;
    bool setPointerSpeed(int speed) override;
    bool setWheelScrollLines(int lines) override;
    bool setDoubleClickTime(int milliseconds) override;
    MouseSettingValues current() override;
};
