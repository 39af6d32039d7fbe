#include "browser/browser_view.h"

#include "browser/browser_page.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>

namespace {

// Notes the user's clicks, touches and key presses on a view's page. They
// come from the window system into the widget the engine renders into,
// which the engine replaces now and then (a new renderer, another page):
// so the whole application's events are looked at, not that widget's. A
// page's own script never makes such an event.
class UserInputWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress
            && type != QEvent::TouchBegin)
            return false;
        for (QObject* at = watched; at; at = at->parent()) {
            if (auto* view = qobject_cast<BrowserView*>(at)) {
                if (auto* browser = qobject_cast<BrowserPage*>(view->page()))
                    browser->noteUserInput();
                break;
            }
        }
        return false;
    }
};

void watchUserInput()
{
    static UserInputWatcher* watcher = nullptr;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new UserInputWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}

}  // namespace

BrowserView::BrowserView(QWidget* parent, bool keepCursor)
    : QWebEngineView(parent)
    , m_keepCursor(keepCursor)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    watchUserInput();
}

void BrowserView::dragEnterEvent(QDragEnterEvent* event)
{
    // Dropping a link would navigate away from the program's page.
    if (event->possibleActions() & Qt::LinkAction) {
        event->ignore();
        return;
    }
    QWebEngineView::dragEnterEvent(event);
}

bool BrowserView::event(QEvent* e)
{
    // The engine renders into a child widget made after the page; the
    // cursor rule and the link-drag rule must reach it too.
    if (e->type() == QEvent::ChildPolished)
        watchFocusProxy();
    return QWebEngineView::event(e);
}

void BrowserView::watchFocusProxy()
{
    if (QWidget* proxy = focusProxy())
        proxy->installEventFilter(this);
}

bool BrowserView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::DragEnter) {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (drag->possibleActions() & Qt::LinkAction) {
            drag->ignore();
            return true;
        }
    }
    if (m_keepCursor && event->type() == QEvent::CursorChange) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->cursor().shape() != Qt::ArrowCursor)
            widget->setCursor(Qt::ArrowCursor);
    }
    return QWebEngineView::eventFilter(watched, event);
}
