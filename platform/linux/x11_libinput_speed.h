#pragma once
// The pointer speed of the X server's libinput pointers: the property
// "libinput Accel Speed" (-1..1) each of them has. Such pointers ignore the
// core pointer control's acceleration, so a speed meant to take effect now in
// an X session goes here too, as KDE's own settings page does.

#include <optional>

// Sets the speed on every pointer that has the property; returns how many
// took it (0 without an X server or without libinput pointers).
int setLibinputPointerSpeed(double unit);

// The first libinput pointer's speed, or nothing when there is none.
std::optional<double> libinputPointerSpeed();
