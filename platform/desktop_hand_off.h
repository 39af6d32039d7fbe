#pragma once
// The page handing an address to the desktop: its "openUrl" command and its
// links to the music player ("spotify:"). The desktop starts a program for
// it, so a page must not do it on its own: besides being an address the
// page may open at all (mayOpenWithDesktop, shell.h), the hand-off must
// follow a click or a key press of the user's on the page, moments before,
// in the page's main frame (the caller knows the frame and the input), and
// however often the page asks, no more than one goes a second and five a
// minute. A hand-off that is refused reaches nothing.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class QUrl;

// How long after the user's click or key press a hand-off still counts as
// the user's.
constexpr int kUserGestureMs = 1000;

// How many hand-offs may go: at most one in any second, and
// kMaxHandOffsPerMinute in any minute.
class HandOffLimit
{
public:
    static constexpr int kMaxHandOffsPerMinute = 5;
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;
    // `clock` empty: the system's monotonic clock.
    explicit HandOffLimit(Clock clock = {});
    // Whether one more may go now; when it may, it is counted.
    bool admit();

private:
    Clock m_clock;
    QList<qint64> m_admitted;  // within the last minute, oldest first
};

// The process's one limit, which every hand-off counts against (a test
// puts one with a clock of its own in its place).
HandOffLimit& desktopHandOffLimit();

enum class HandOffRefusal { None, NotAnAddressToOpen, NoUserGesture, TooOften };

// Hands `url` to the desktop (platform::shell()) when every rule above
// allows it, the one limit of the process counting it. `userGesture`: the
// caller saw the user click or press a key in the page's main frame
// moments before (kUserGestureMs).
HandOffRefusal handToDesktop(const QUrl& url, bool userGesture);

// The refusal in words, for the page's answer and the log.
QString handOffRefusalText(HandOffRefusal refusal);
