#include "tests/support/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

long cardinal(Display* dpy, Window w, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &n, &after, &data)
            == Success
        && data && n == 1)
        value = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return value;
}

QString utf8Title(Display* dpy, Window w)
{
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &n, &after,
                           &data)
            == Success
        && data)
        title = QString::fromUtf8(reinterpret_cast<char*>(data), int(n));
    if (data)
        XFree(data);
    return title;
}

}  // namespace

ProcessWindow findProcessWindow(qint64 pid)
{
    ProcessWindow result;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return result;
    auto* previous = XSetErrorHandler(ignoreErrors);
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !result.viewable; ++i) {
            if (cardinal(dpy, children[i], "_NET_WM_PID") != pid)
                continue;
            const QString title = utf8Title(dpy, children[i]);
            if (title.isEmpty())
                continue;
            XWindowAttributes attrs{};
            XGetWindowAttributes(dpy, children[i], &attrs);
            if (result.exists && attrs.map_state != IsViewable)
                continue;  // keep the first; a mapped one is better
            result.exists = true;
            result.viewable = attrs.map_state == IsViewable;
            result.title = title;
            result.width = attrs.width;
            result.height = attrs.height;
        }
        if (children)
            XFree(children);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return result;
}

int viewableWindowCount(qint64 pid)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 0;
    auto* previous = XSetErrorHandler(ignoreErrors);
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned int count = 0;
    int viewable = 0;
    if (XQueryTree(dpy, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            if (cardinal(dpy, children[i], "_NET_WM_PID") != pid)
                continue;
            XWindowAttributes attrs{};
            XGetWindowAttributes(dpy, children[i], &attrs);
            if (attrs.map_state == IsViewable)
                ++viewable;
        }
        if (children)
            XFree(children);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return viewable;
}

QRect processWindowOfSize(qint64 pid, const QSize& size)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return QRect();
    auto* previous = XSetErrorHandler(ignoreErrors);
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned int count = 0;
    QRect found;
    if (XQueryTree(dpy, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found.isEmpty(); ++i) {
            if (cardinal(dpy, children[i], "_NET_WM_PID") != pid)
                continue;
            XWindowAttributes attrs{};
            XGetWindowAttributes(dpy, children[i], &attrs);
            if (attrs.map_state != IsViewable || attrs.width != size.width()
                || attrs.height != size.height())
                continue;
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(dpy, children[i], root, 0, 0, &x, &y, &child);
            found = QRect(x, y, attrs.width, attrs.height);
        }
        if (children)
            XFree(children);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return found;
}

qint64 focusedWindowPid()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return -1;
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    long pid = -1;
    // The focus may be on a window inside the top-level one that names the
    // process.
    while (focus != None && focus != PointerRoot && pid < 0) {
        pid = cardinal(dpy, focus, "_NET_WM_PID");
        Window root = None, parent = None, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, focus, &root, &parent, &children, &n))
            break;
        if (children)
            XFree(children);
        focus = parent == root ? None : parent;
    }
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return pid;
}
