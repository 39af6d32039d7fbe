// GIO's headers come before any Qt header: Qt defines "signals" as a macro,
// and GIO names a member so.
#include <gio/gio.h>

#include "platform/linux/gsettings_mouse_settings.h"

#include "platform/pointer_speed_scale.h"

namespace {

const char kSchema[] = "org.gnome.desktop.peripherals.mouse";

}  // namespace

struct GSettingsMouseSettings::Settings
{
    GSettings* settings = nullptr;
    ~Settings()
    {
        if (settings)
            g_object_unref(settings);
    }
};

bool GSettingsMouseSettings::available()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (!schema)
        return false;
    const bool complete = g_settings_schema_has_key(schema, "speed")
                          && g_settings_schema_has_key(schema, "double-click");
    g_settings_schema_unref(schema);
    return complete;
}

GSettingsMouseSettings::GSettingsMouseSettings()
    : m_settings(std::make_unique<Settings>())
{
    if (available())
        m_settings->settings = g_settings_new(kSchema);
}

GSettingsMouseSettings::~GSettingsMouseSettings() = default;

// A value the schema refuses (out of its range, or a key locked down by the
// administrator) makes the setter return false. g_settings_sync() waits until
// the store has the value, so a reader in another process sees it.
bool GSettingsMouseSettings::setPointerSpeed(int speed)
{
    GSettings* settings = m_settings->settings;
    if (!settings || speed < 1 || speed > 20)
        return false;
    if (!g_settings_set_double(settings, "speed", speedToUnit(speed)))
        return false;
    g_settings_sync();
    return unitToSpeed(g_settings_get_double(settings, "speed")) == speed;
}

bool GSettingsMouseSettings::setDoubleClickTime(int milliseconds)
{
    GSettings* settings = m_settings->settings;
    if (!settings || milliseconds < 1)
        return false;
    if (!g_settings_set_int(settings, "double-click", milliseconds))
        return false;
    g_settings_sync();
    return g_settings_get_int(settings, "double-click") == milliseconds;
}

MouseSettingValues GSettingsMouseSettings::current()
{
    MouseSettingValues values;
    if (GSettings* settings = m_settings->settings) {
        values.speed = unitToSpeed(g_settings_get_double(settings, "speed"));
        values.doubleClickTime = g_settings_get_int(settings, "double-click");
    }
    return values;
}
