#pragma once
// Pointer settings of GNOME and the desktops built on its settings daemon:
// the GSettings schema "org.gnome.desktop.peripherals.mouse" ("speed" on
// -1..1, "double-click" in milliseconds). The daemon applies a change to the
// pointer at once, on X11 and on Wayland. GNOME has no wheel-lines setting.

#include "platform/mouse_settings.h"

#include <memory>

class GSettingsMouseSettings : public MouseSettings
{
public:
    // Whether the schema is installed; the backend is only made when it is.
    static bool available();

    GSettingsMouseSettings();
    ~GSettingsMouseSettings() override;

    QString desktop() const override { return QStringLiteral("GNOME"); }
    SettingReach reach(MouseSetting setting) const override
    {
        return setting == MouseSetting::WheelLines ? SettingReach::Nowhere
                                                   : SettingReach::KeptByDesktop;
    }
    bool setPointerSpeed(int speed) override;
    bool setWheelScrollLines(int) override { return false; }
    bool setDoubleClickTime(int milliseconds) override;
    MouseSettingValues current() override;

private:
    struct Settings;
    std::unique_ptr<Settings> m_settings;
};
