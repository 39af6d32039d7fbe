#pragma once
// Picks where the system's pointer settings live in this session.

#include "platform/mouse_settings.h"

#include <memory>

// KDE Plasma's files, Xfce's xfconf, GNOME's GSettings (also for the
// desktops that use GNOME's settings daemon), or, on any other session, the
// X server and this application.
std::unique_ptr<MouseSettings> makeDesktopMouseSettings();
