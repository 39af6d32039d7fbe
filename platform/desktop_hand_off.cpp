#include "platform/desktop_hand_off.h"

#include "platform/platform.h"
#include "platform/shell.h"

#include <QElapsedTimer>
#include <QUrl>

namespace {

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

}  // namespace

HandOffLimit::HandOffLimit(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(monotonicMs))
{
}

bool HandOffLimit::admit()
{
    const qint64 now = m_clock();
    while (!m_admitted.isEmpty() && now - m_admitted.first() >= 60000)
        m_admitted.removeFirst();
    if (!m_admitted.isEmpty() && now - m_admitted.last() < 1000)
        return false;
    if (m_admitted.size() >= kMaxHandOffsPerMinute)
        return false;
    m_admitted.append(now);
    return true;
}

HandOffLimit& desktopHandOffLimit()
{
    static HandOffLimit limit;
    return limit;
}

HandOffRefusal handToDesktop(const QUrl& url, bool userGesture)
{
    if (!mayOpenWithDesktop(url))
        return HandOffRefusal::NotAnAddressToOpen;
    if (!userGesture)
        return HandOffRefusal::NoUserGesture;
    if (!desktopHandOffLimit().admit())
        return HandOffRefusal::TooOften;
    platform::shell().openWithDesktop(url.toString(QUrl::FullyEncoded));
    return HandOffRefusal::None;
}

QString handOffRefusalText(HandOffRefusal refusal)
{
    switch (refusal) {
    case HandOffRefusal::None: return QString();
    case HandOffRefusal::NotAnAddressToOpen:
        return QStringLiteral("only http, https and spotify addresses open");
    case HandOffRefusal::NoUserGesture:
        return QStringLiteral("an address opens only right after a click or a key press on the "
                              "page");
    case HandOffRefusal::TooOften:
        return QStringLiteral("too many addresses were opened in a short time; try again in a "
                              "moment");
    }
    return QString();
}
