#pragma once
// What kind of desktop session the program runs in, read from the variables
// the session manager sets.

#include <QStringList>

namespace desktop_session {

// A Wayland session: XDG_SESSION_TYPE says so, or WAYLAND_DISPLAY is set.
// The program itself still talks X11 there (through XWayland), so it sees
// only the other X programs' windows and keys.
bool isWayland();

// The desktops named in XDG_CURRENT_DESKTOP ("ubuntu:GNOME" gives two), in
// upper case.
QStringList currentDesktops();

}  // namespace desktop_session
