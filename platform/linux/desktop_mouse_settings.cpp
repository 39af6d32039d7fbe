#include "platform/linux/desktop_mouse_settings.h"

#include "platform/desktop_session.h"
#include "platform/linux/gsettings_mouse_settings.h"
#include "platform/linux/kde_mouse_settings.h"
#include "platform/linux/x11_mouse_settings.h"
#include "platform/linux/xfconf_mouse_settings.h"

#include <QDebug>

namespace {

// Desktops whose settings daemon applies GNOME's mouse schema. Cinnamon and
// MATE keep their own schemas, which this program does not write.
bool usesGnomeSettings(const QStringList& desktops)
{
    for (const char* name :
         {"GNOME", "GNOME-FLASHBACK", "GNOME-CLASSIC", "UNITY", "BUDGIE", "PANTHEON"}) {
        if (desktops.contains(QLatin1String(name)))
            return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<MouseSettings> makeDesktopMouseSettings()
{
    const QStringList desktops = desktop_session::currentDesktops();
    std::unique_ptr<MouseSettings> settings;
    if (desktops.contains(QLatin1String("KDE")))
        settings = std::make_unique<KdeMouseSettings>();
    else if (desktops.contains(QLatin1String("XFCE")))
        settings = std::make_unique<XfconfMouseSettings>();
    else if (usesGnomeSettings(desktops) && GSettingsMouseSettings::available())
        settings = std::make_unique<GSettingsMouseSettings>();
    else
        settings = std::make_unique<X11MouseSettings>();
    qInfo().noquote() << "system mouse settings go to" << settings->desktop();
    return settings;
}
