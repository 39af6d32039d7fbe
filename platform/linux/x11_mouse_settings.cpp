#include "platform/linux/x11_mouse_settings.h"

#include "platform/linux/x11_libinput_speed.h"
#include "platform/linux/x11_pointer_acceleration.h"
#include "platform/pointer_speed_scale.h"

#include <QApplication>

#include <X11/Xlib.h>

namespace {

// The pointer control's acceleration as a speed, or kUnknown without a
// server.
int readPointerSpeed()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return MouseSettingValues::kUnknown;
    int numerator = 0, denominator = 0, threshold = 0;
    XGetPointerControl(display, &numerator, &denominator, &threshold);
    XCloseDisplay(display);
    return xAccelerationToSpeed(numerator, denominator).value_or(MouseSettingValues::kUnknown);
}

}  // namespace

SettingReach X11MouseSettings::reach(MouseSetting setting) const
{
    return setting == MouseSetting::PointerSpeed ? SettingReach::UntilLogOut
                                                 : SettingReach::ThisProgramsOwn;
}

// The speed as the X server's pointer acceleration
// (x11_pointer_acceleration.h); the threshold is kept. The value is read
// back, so a server that ignores the request is reported. Pointers driven
// by libinput ignore that acceleration and take the speed on their own scale
// as well.
bool X11MouseSettings::setPointerSpeed(int speed)
{
    if (speed < 1 || speed > 20)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;  // no X server: nothing applied
    const XPointerAcceleration wanted = speedToXAcceleration(speed);
    XChangePointerControl(display, True, False, wanted.numerator, wanted.denominator, 0);
    int numerator = 0, denominator = 0, threshold = 0;
    XGetPointerControl(display, &numerator, &denominator, &threshold);
    XCloseDisplay(display);
    setLibinputPointerSpeed(speedToUnit(speed));
    return numerator == wanted.numerator && denominator == wanted.denominator;
}

bool X11MouseSettings::setWheelScrollLines(int lines)
{
    // -1: a page at a time, which Qt gives for any step larger than a page
    // (its scroll bars cap a step at the page). 0 (no scrolling) has no Qt
    // value (Qt reads 0 as "the platform's default"): accepted, and the
    // application keeps what it has.
    if (!qApp || lines < -1)
        return false;
    if (lines != 0)
        QApplication::setWheelScrollLines(lines == -1 ? kPageAtATime : lines);
    return true;
}

bool X11MouseSettings::setDoubleClickTime(int milliseconds)
{
    if (!qApp || milliseconds < 1)
        return false;
    QApplication::setDoubleClickInterval(milliseconds);
    return true;
}

MouseSettingValues X11MouseSettings::current()
{
    MouseSettingValues values;
    const std::optional<double> libinput = libinputPointerSpeed();
    values.speed = libinput ? unitToSpeed(*libinput) : readPointerSpeed();
    if (qApp) {
        const int lines = QApplication::wheelScrollLines();
        values.wheelLines = lines >= kPageAtATime ? -1 : lines;
        values.doubleClickTime = QApplication::doubleClickInterval();
    }
    return values;
}
