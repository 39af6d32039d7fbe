// Linux implementations of the platform interfaces.

#include "platform/platform.h"

#include "platform/desktop_session.h"
#include "platform/linux/desktop_mouse_settings.h"
#include "platform/linux/desktop_shell.h"
#include "platform/linux/linux_window_placement.h"
#include "platform/linux/portal_global_hotkeys.h"
#include "platform/linux/proc_process_list.h"
#include "platform/linux/x11_global_hotkeys.h"
#include "platform/linux/x11_keyboard_hook.h"
#include "platform/linux/x11_window_activation.h"
#include "platform/linux/xdg_applications.h"
#include "platform/linux/xdg_autostart.h"

#include <QDebug>

#include <memory>

namespace platform {
namespace {

template <typename Interface, typename Implementation>
std::unique_ptr<Interface> makeDefault()
{
    return std::make_unique<Implementation>();
}

// One slot per concern: the real implementation, made on first use by
// `make`, unless a test put a fake in.
template <typename Interface, typename Implementation,
          std::unique_ptr<Interface> (*make)() = &makeDefault<Interface, Implementation>>
struct Slot
{
    std::unique_ptr<Interface> instance;
    Interface& get()
    {
        if (!instance)
            instance = make();
        return *instance;
    }
};

// In a Wayland session X grabs see only X programs' keys: the desktop's
// shortcut portal, where there is one, sees them all.
std::unique_ptr<GlobalHotkeys> makeGlobalHotkeys()
{
    if (desktop_session::isWayland()) {
        if (PortalGlobalHotkeys::available()) {
            qInfo() << "hot keys go through the desktop's shortcut portal";
            return std::make_unique<PortalGlobalHotkeys>();
        }
        qWarning() << "Wayland session without a shortcut portal: hot keys reach only X programs";
    }
    return std::make_unique<X11GlobalHotkeys>();
}

Slot<WindowActivation, X11WindowActivation> g_windowActivation;
Slot<WindowPlacement, LinuxWindowPlacement> g_windowPlacement;
Slot<Shell, DesktopShell> g_shell;
Slot<MouseSettings, MouseSettings, &makeDesktopMouseSettings> g_mouseSettings;
Slot<Autostart, XdgAutostart> g_autostart;
Slot<KeyboardHook, X11KeyboardHook> g_keyboardHook;
Slot<ProcessList, ProcProcessList> g_processList;
Slot<InstalledPrograms, XdgApplications> g_installedPrograms;
Slot<GlobalHotkeys, GlobalHotkeys, &makeGlobalHotkeys> g_globalHotkeys;

}  // namespace

WindowActivation& windowActivation()
{
    return g_windowActivation.get();
}
void setWindowActivation(WindowActivation* fake)
{
    g_windowActivation.instance.reset(fake);
}

WindowPlacement& windowPlacement()
{
    return g_windowPlacement.get();
}
void setWindowPlacement(WindowPlacement* fake)
{
    g_windowPlacement.instance.reset(fake);
}

MouseSettings& mouseSettings()
{
    return g_mouseSettings.get();
}
void setMouseSettings(MouseSettings* fake)
{
    g_mouseSettings.instance.reset(fake);
}

Shell& shell()
{
    return g_shell.get();
}
void setShell(Shell* fake)
{
    g_shell.instance.reset(fake);
}

Autostart& autostart()
{
    return g_autostart.get();
}
void setAutostart(Autostart* fake)
{
    g_autostart.instance.reset(fake);
}

KeyboardHook& keyboardHook()
{
    return g_keyboardHook.get();
}
void setKeyboardHook(KeyboardHook* fake)
{
    g_keyboardHook.instance.reset(fake);
}

ProcessList& processList()
{
    return g_processList.get();
}
void setProcessList(ProcessList* fake)
{
    g_processList.instance.reset(fake);
}

InstalledPrograms& installedPrograms()
{
    return g_installedPrograms.get();
}
void setInstalledPrograms(InstalledPrograms* fake)
{
    g_installedPrograms.instance.reset(fake);
}

GlobalHotkeys& globalHotkeys()
{
    return g_globalHotkeys.get();
}
void setGlobalHotkeys(GlobalHotkeys* fake)
{
    g_globalHotkeys.instance.reset(fake);
}

}  // namespace platform
