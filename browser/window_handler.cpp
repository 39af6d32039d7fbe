#include "browser/window_handler.h"

#include "base/move_window_request.h"
#include "browser/message_event.h"
#include "browser/page_listener.h"
#include "platform/platform.h"
#include "platform/window_placement.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

namespace window_test {

namespace {

// {"funcname":"startWindowDrag","edges":"bottom-right"}: the edges the page
// names ("left", "right", "top", "bottom", joined by "-"); none for a move.
Qt::Edges dragEdges(const QString& request)
{
    const QJsonValue edges =
        QJsonDocument::fromJson(request.toUtf8()).object().value(QStringLiteral("edges"));
    Qt::Edges result;
    for (const QString& word : edges.toString().split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("left"))
            result |= Qt::LeftEdge;
        else if (word == QLatin1String("right"))
            result |= Qt::RightEdge;
        else if (word == QLatin1String("top"))
            result |= Qt::TopEdge;
        else if (word == QLatin1String("bottom"))
            result |= Qt::BottomEdge;
    }
    return result;
}

}  // namespace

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
    if (text.startsWith(R"({"funcname":"startWindowDrag")")) {
        // The page's title bar or one of its edges was pressed: the desktop
        // moves or resizes the window where it can ("system"), else the page
        // does it with moveWindow ("page").
        QWidget* window = hostWindow();
        const bool system = window
                            && platform::windowPlacement().startSystemDrag(
                                window, dragEdges(QString::fromUtf8(text)));
        callback->Success(system ? QStringLiteral("system") : QStringLiteral("page"));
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
