#include "platform/linux/x11_libinput_speed.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <functional>

namespace {

// Errors of the requests made here (a pointer unplugged meanwhile, a value
// refused) would otherwise end the program through Xlib's default handler.
int g_errors = 0;
int countError(Display*, XErrorEvent*)
{
    ++g_errors;
    return 0;
}

// Calls `visit` with each slave pointer's id that has the property, and its
// current value. Returns false when there is no X server or no such property.
bool forEachLibinputPointer(const std::function<bool(Display*, int, float)>& visit)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom speed = XInternAtom(display, "libinput Accel Speed", True);
    const Atom floatType = XInternAtom(display, "FLOAT", False);
    if (speed == None) {
        XCloseDisplay(display);
        return false;
    }
    XErrorHandler previous = XSetErrorHandler(&countError);
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; devices && i < count; ++i) {
        if (devices[i].use != XISlavePointer)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool has = XIGetProperty(display, devices[i].deviceid, speed, 0, 1, False, floatType,
                                       &type, &format, &items, &after, &data)
                             == Success
                         && type == floatType && format == 32 && items == 1 && data;
        const float value = has ? *reinterpret_cast<float*>(data) : 0.0f;
        if (data)
            XFree(data);
        if (has && !visit(display, devices[i].deviceid, value))
            break;
    }
    XIFreeDeviceInfo(devices);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return true;
}

}  // namespace

int setLibinputPointerSpeed(double unit)
{
    int changed = 0;
    g_errors = 0;
    float value = static_cast<float>(unit < -1.0 ? -1.0 : unit > 1.0 ? 1.0 : unit);
    forEachLibinputPointer([&](Display* display, int device, float) {
        const Atom speed = XInternAtom(display, "libinput Accel Speed", True);
        XIChangeProperty(display, device, speed, XInternAtom(display, "FLOAT", False), 32,
                         PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
        ++changed;
        return true;
    });
    return g_errors ? 0 : changed;
}

std::optional<double> libinputPointerSpeed()
{
    std::optional<double> found;
    forEachLibinputPointer([&](Display*, int, float value) {
        found = value;
        return false;
    });
    return found;
}
