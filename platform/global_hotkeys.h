#pragma once
// System-wide hot keys: a key with modifiers that fires whatever program
// has the focus.

#include <QKeySequence>

#include <functional>

class GlobalHotkeys
{
public:
    virtual ~GlobalHotkeys() = default;

    // What the system says of a binding. An X server says it at once; a
    // desktop's shortcut service (the portal) answers a while later, and
    // may bind a combination only in part or not at all.
    enum class State { Pending, Bound, Refused };

    // Binds the first key of `keys` with its modifiers; `pressed` runs on
    // the main thread. Returns an identifier, or 0 when the combination is
    // refused at once (already bound by this program or another, or no key
    // the system can name). A binding still Pending calls `settled` on the
    // main thread, later, once the system has said whether it is bound
    // (never from inside bind(), and not after release()).
    virtual int bind(const QKeySequence& keys, std::function<void()> pressed,
                     std::function<void(bool bound)> settled = {}) = 0;
    virtual void release(int id) = 0;
    // The binding's state (Refused for an unknown identifier).
    virtual State state(int id) const = 0;

    // How far a binding reaches: every program (an X session), whatever the
    // desktop's shortcut service lets through (it may ask the user first), or
    // only while an X program has the focus (X grabs in a Wayland session).
    enum class Reach { Everywhere, ThroughDesktop, XApplicationsOnly };
    virtual Reach reach() const = 0;
};
