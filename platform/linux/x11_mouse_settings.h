#pragma once
// Pointer settings of a bare X session, which has no settings store of its
// own: pointer speed goes to the X server's pointer control, wheel lines and
// double-click time to this application. Nothing outlives the session.

#include "platform/mouse_settings.h"

class X11MouseSettings : public MouseSettings
{
public:
    // The wheel lines that mean "a page at a time".
    static constexpr int kPageAtATime = 10000;
    QString desktop() const override { return QStringLiteral("X11"); }
    bool setPointerSpeed(int speed) override;
    bool hasWheelScrollLines() const override { return true; }
    bool setWheelScrollLines(int lines) override;
    bool setDoubleClickTime(int milliseconds) override;
    MouseSettingValues current() override;
};
