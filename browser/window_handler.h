#pragma once
// The one query handler: "moveWindow:dx,dy,w,h", the start of a move or a
// resize by the desktop ("startWindowDrag") and the minimise toggle are
// carried out at once on the host window; every other query is handed to
// the active web view as a MessageEvent for the main window's dispatcher.

#include "browser/message_router.h"

#include <functional>

class PageListener;
class QWidget;

namespace window_test {

// What the handler needs of the program, given by whoever makes it.
struct WindowHost
{
    std::function<QWidget*()> window;         // the window the commands move
    std::function<void()> flushDocuments;     // writes the pending documents
    std::function<PageListener*()> listener;  // the active web view
};

class Handler : public RouterHandler
{
public:
    explicit Handler(WindowHost host);
    bool OnQuery(BrowserPage* browser, const QString& request, bool persistent,
                 const CallbackPtr& callback) override;

private:
    QWidget* hostWindow() const;
    WindowHost m_host;
};

}  // namespace window_test
