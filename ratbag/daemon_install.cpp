#include "ratbag/daemon_install.h"

#include <unistd.h>

namespace hxratbag {

bool daemonInstalled()
{
    // Distributions put the daemon in bin, sbin or libexec; the bus's
    // activation file names it wherever it is.
    static const char* const kPlaces[] = {
        "/usr/share/dbus-1/system-services/org.freedesktop.ratbag1.service",
        "/usr/bin/ratbagd",
        "/usr/sbin/ratbagd",
        "/usr/libexec/ratbagd",
        "/usr/local/bin/ratbagd",
        "/usr/local/sbin/ratbagd",
    };
    for (const char* place : kPlaces)
        if (access(place, F_OK) == 0)
            return true;
    return false;
}

}  // namespace hxratbag
