#include "platform/linux/linux_window_placement.h"

#include <QWidget>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The directions a _NET_WM_MOVERESIZE message names, as window managers read them.
enum MoveResize : long {
    kSizeTopLeft = 0,
    kSizeTop = 1,
    kSizeTopRight = 2,
    kSizeRight = 3,
    kSizeBottomRight = 4,
    kSizeBottom = 5,
    kSizeBottomLeft = 6,
    kSizeLeft = 7,
    kMove = 8,
};

long directionOf(Qt::Edges edges)
{
    const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
    if (top)
        return left ? kSizeTopLeft : right ? kSizeTopRight : kSizeTop;
    if (bottom)
        return left ? kSizeBottomLeft : right ? kSizeBottomRight : kSizeBottom;
    if (left)
        return kSizeLeft;
    if (right)
        return kSizeRight;
    return kMove;
}

// Whether the running window manager says it takes _NET_WM_MOVERESIZE.
bool managerMovesWindows(Display* display, Atom moveResize)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &after, &data)
            == Success
        && data && type == XA_ATOM && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = atoms[i] == moveResize;
    }
    if (data)
        XFree(data);
    return found;
}

}  // namespace

bool LinuxWindowPlacement::startSystemDrag(QWidget* window, Qt::Edges edges)
{
    if (!QX11Info::isPlatformX11())
        return QtWindowPlacement::startSystemDrag(window, edges);  // Wayland: the compositor's
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return false;
    Display* display = QX11Info::display();
    if (!display)
        return false;
    const Atom moveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    if (!managerMovesWindows(display, moveResize))
        return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                       &buttons)
        || !(buttons & Button1Mask))
        return false;  // the button is up already: nothing to drag
    // The window manager grabs the pointer itself.
    XUngrabPointer(display, CurrentTime);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.message_type = moveResize;
    event.xclient.display = display;
    event.xclient.window = Window(window->winId());
    event.xclient.format = 32;
    event.xclient.data.l[0] = rootX;
    event.xclient.data.l[1] = rootY;
    event.xclient.data.l[2] = directionOf(edges);
    event.xclient.data.l[3] = Button1;
    event.xclient.data.l[4] = 1;  // asked for by a program
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    return true;
}
