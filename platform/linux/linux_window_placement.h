#pragma once
// Window placement on a Linux desktop: Qt's, but a move or resize handed to
// an X11 window manager is asked for with the pointer where it really is
// (Qt's own request names the last position Qt saw, which the page's
// events never pass through, and the window then jumps).

#include "platform/qt_window_placement.h"

class LinuxWindowPlacement : public QtWindowPlacement
{
public:
    bool startSystemDrag(QWidget* window, Qt::Edges edges) override;
};
