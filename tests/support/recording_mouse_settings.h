#pragma once
// A stand-in for the desktop's mouse settings that accepts everything and
// remembers the double-click times it was given.

#include "platform/mouse_settings.h"

#include <QList>

class RecordingMouseSettings : public MouseSettings
{
public:
    QList<int> doubleClickTimes;
    QString desktop() const override { return QStringLiteral("recording"); }
    bool setPointerSpeed(int) override { return true; }
    SettingReach reach(MouseSetting) const override { return SettingReach::KeptByDesktop; }
    bool setWheelScrollLines(int) override { return true; }
    bool setDoubleClickTime(int ms) override
    {
        doubleClickTimes.append(ms);
        return true;
    }
    MouseSettingValues current() override { return {}; }
};
