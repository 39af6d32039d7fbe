#pragma once
// Placing the frameless top-level window the page moves and minimises.

#include <Qt>

class QWidget;

class WindowPlacement
{
public:
    virtual ~WindowPlacement() = default;

    // Moves the window by (dx, dy) and sizes it width x height. A minimised
    // or maximised window is restored instead, keeping its position and
    // taking the new size; the offsets are not applied then.
    virtual void moveBy(QWidget* window, int dx, int dy, int width, int height) = 0;
    virtual bool isMinimized(QWidget* window) const = 0;
    // Minimises without activating another window.
    virtual void minimize(QWidget* window) = 0;
    virtual void restore(QWidget* window) = 0;
    // Hands a move (no `edges`) or a resize by `edges` to the desktop while
    // the pointer's button is held: true when it took it (a window manager
    // on X11, the compositor on Wayland, where a window cannot place
    // itself), false when the page must move the window itself.
    virtual bool startSystemDrag(QWidget* window, Qt::Edges edges) = 0;
};
