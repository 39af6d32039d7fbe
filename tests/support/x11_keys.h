#pragma once
// Key presses and clicks on the X server, as a keyboard and a mouse would
// make them (XTest), on a connection of the test's own. Xlib itself stays out of this header: its
// macros clash with Qt's, so a test includes it after its Qt headers.

struct _XDisplay;

// `keysym` is an X keysym (XK_a, XK_Num_Lock, ...).
void fakeKey(_XDisplay* display, unsigned long keysym, bool press);
void tapKey(_XDisplay* display, unsigned long keysym);
// A left click at (x, y) on the screen.
void clickAt(_XDisplay* display, int x, int y);
