#pragma once
// The desktop's own pointer settings: the ones its settings program shows
// and keeps across logins.

#include <QString>

// What the desktop holds now. A setting the desktop has no such thing for, or
// one that could not be read, is kUnknown.
struct MouseSettingValues
{
    static constexpr int kUnknown = -1000;
    int speed = kUnknown;            // 1..20, 10 the desktop's default
    int wheelLines = kUnknown;       // -1 a page at a time
    int doubleClickTime = kUnknown;  // milliseconds
};

enum class MouseSetting {
    PointerSpeed,
    WheelLines,
    DoubleClickTime,
};

// Whom a change of one setting reaches, and for how long: the page tells the
// user, since a session without a settings store cannot keep a change, nor
// hand wheel lines or a double-click time to other programs.
enum class SettingReach {
    Nowhere,          // the desktop has no such setting
    KeptByDesktop,    // every program; the desktop keeps it after logging out
    UntilLogOut,      // every program, until the user logs out
    ThisProgramsOwn,  // this program's own windows, until it quits
};

class MouseSettings
{
public:
    virtual ~MouseSettings() = default;

    // The store the values go to, for the log and the page: "GNOME", "KDE",
    // "Xfce" or "X11".
    virtual QString desktop() const = 0;
    virtual SettingReach reach(MouseSetting setting) const = 0;

    // Each setter answers true only when the desktop holds the value
    // afterwards (it is read back).
    virtual bool setPointerSpeed(int speed) = 0;  // 1..20
    // Whether the desktop has a wheel-lines setting at all.
    bool hasWheelScrollLines() const
    {
        return reach(MouseSetting::WheelLines) != SettingReach::Nowhere;
    }
    // Lines the wheel scrolls per notch; 0 none, -1 a page at a time.
    virtual bool setWheelScrollLines(int lines) = 0;
    virtual bool setDoubleClickTime(int milliseconds) = 0;

    virtual MouseSettingValues current() = 0;
};
