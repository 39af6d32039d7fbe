#include "platform/desktop_session.h"

namespace desktop_session {

bool isWayland()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE")
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive)
               == 0
           || !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
}

QStringList currentDesktops()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
        .toUpper()
        .split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

}  // namespace desktop_session
