#pragma once
// KWin's pointers in a Plasma Wayland session, on the session bus: there the
// compositor drives the pointers, keeps each one's acceleration (-1..1) and
// stores it under the device in kcminputrc itself, as KDE's settings page
// has it do.

#include <QStringList>

#include <optional>

namespace kwin_input {

// The pointers KWin has, touchpads left out (KDE sets those on their own
// page); empty when KWin is not on the bus.
QStringList pointers();

// Sets a pointer's acceleration; true when KWin holds it afterwards.
bool setPointerAcceleration(const QString& device, double unit);

std::optional<double> pointerAcceleration(const QString& device);

}  // namespace kwin_input
