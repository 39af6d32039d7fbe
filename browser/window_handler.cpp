#include "browser/window_handler.h"

#include "base/move_window_request.h"

#include "browser/client_handler.h"
#include "browser/message_event.h"
#include "platform/platform.h"
#include "platform/window_placement.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace window_test {
namespace {

QWidget* hostWindow()
{
    if (!g_clientHandler)
        return nullptr;
    QWidget* w = QWidget::find(g_clientHandler->GetMainWindowHandle());
    return w ? w->window() : nullptr;
}

}  // namespace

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
        if (g_clientHandler && g_clientHandler->flushPendingDocuments) {
            // The document cache belongs to the main thread.
            QMetaObject::invokeMethod(
                g_clientHandler,
                [] {
                    if (g_clientHandler->flushPendingDocuments)
                        g_clientHandler->flushPendingDocuments();
                },
                Qt::QueuedConnection);
        }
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
    if (g_clientHandler && g_clientHandler->listener)
        g_clientHandler->listener->OnMessageEvent(new MessageEvent(request, callback));
    return true;
}

}  // namespace window_test
