#include "platform/linux/x11_libinput_speed.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

// Errors of the requests made here (a pointer unplugged meanwhile, a value
// refused) would otherwise end the program through Xlib's default handler.
int g_errors = 0;
int countError(Display*, XErrorEvent*)
{
    ++g_errors;
    return 0;
}

struct Visit
{
    int pointers = 0;  // the pointers that have the property
    std::optional<float> firstSpeed;
};

// Reads the speed of every slave pointer that has the property, and sets it
// to `newSpeed` when one is given. Nothing without an X server or without
// such a property on the server.
Visit visitLibinputPointers(std::optional<float> newSpeed)
{
    Visit visit;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return visit;
    const Atom speed = XInternAtom(display, "libinput Accel Speed", True);
    const Atom floatType = XInternAtom(display, "FLOAT", False);
    if (speed == None) {
        XCloseDisplay(display);
        return visit;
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
        if (has && !visit.firstSpeed)
            visit.firstSpeed = *reinterpret_cast<float*>(data);
        if (data)
            XFree(data);
        if (!has)
            continue;
        ++visit.pointers;
        if (newSpeed) {
            float value = *newSpeed;
            XIChangeProperty(display, devices[i].deviceid, speed, floatType, 32, PropModeReplace,
                             reinterpret_cast<unsigned char*>(&value), 1);
        }
    }
    XIFreeDeviceInfo(devices);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return visit;
}

}  // namespace

int setLibinputPointerSpeed(double unit)
{
    g_errors = 0;
    const Visit visit = visitLibinputPointers(static_cast<float>(unit < -1.0  ? -1.0
                                                                 : unit > 1.0 ? 1.0
                                                                              : unit));
    return g_errors ? 0 : visit.pointers;
}

std::optional<double> libinputPointerSpeed()
{
    return visitLibinputPointers(std::nullopt).firstSpeed;
}
