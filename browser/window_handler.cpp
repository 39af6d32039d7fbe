#include "browser/window_handler.h"

#include "base/move_window_request.h"
#include "browser/message_event.h"
#include "browser/page_listener.h"
#include "platform/platform.h"
#include "platform/window_placement.h"

#include <QWidget>

namespace window_test {

Handler::Handler(WindowHost host)
    : m_host(std::move(host))
{
}

QWidget* Handler::hostWindow() const
{
    QWidget* w = m_host.window ? m_host.window() : nullptr;
    return w ? w->window() : nullptr;
}

bool Handler::OnQuery(BrowserPage* browser, const QString& request, bool persistent,
                      const CallbackPtr& callback)
{
    Q_UNUSED(browser);
    Q_UNUSED(persistent);
    const QByteArray text = request.toUtf8();
    if (text.startsWith("moveWindow")) {
        const QVector<int> n = parseMoveWindowNumbers(text);
        if (n.size() != 4)
            return true;  // not answered
        if (QWidget* window = hostWindow())
            platform::windowPlacement().moveBy(window, n[0], n[1], n[2], n[3]);
        callback->Success(QString());
        return true;
    }
    if (text == R"({"funcname":"minisizeWindow"})") {
        if (m_host.flushDocuments)
            m_host.flushDocuments();
        if (QWidget* window = hostWindow()) {
            WindowPlacement& placement = platform::windowPlacement();
            if (placement.isMinimized(window))
                placement.restore(window);
            else
                placement.minimize(window);
        }
        callback->Success(QString());
        return true;
    }
    if (PageListener* listener = m_host.listener ? m_host.listener() : nullptr)
        listener->OnMessageEvent(new MessageEvent(request, callback));
    return true;
}

}  // namespace window_test
