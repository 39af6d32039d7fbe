#include "browser/page_bridge.h"

#include <QPointer>
#include <QThread>

PageBridge::PageBridge(Trust trusted, Dispatch dispatch, QObject* parent)
    : QObject(parent)
    , m_trusted(std::move(trusted))
    , m_dispatch(std::move(dispatch))
{
}

void PageBridge::query(int id, const QString& request, bool persistent, bool fromSubFrame)
{
    if (!m_trusted || !m_trusted())
        return;  // a page from elsewhere never reaches the native side
    // The answer goes to the page from this bridge's thread, whichever
    // thread gives it; a bridge that is gone takes none.
    QPointer<PageBridge> guard(this);
    auto callback = std::make_shared<QueryCallback>(
        [guard, id, persistent](bool success, int code, const QString& text) {
            PageBridge* bridge = guard.data();
            if (!bridge)
                return;
            if (QThread::currentThread() == bridge->thread()) {
                bridge->deliverAnswer(id, persistent, success, code, text);
                return;
            }
            QMetaObject::invokeMethod(
                bridge,
                [guard, id, persistent, success, code, text] {
                    if (guard)
                        guard->deliverAnswer(id, persistent, success, code, text);
                },
                Qt::QueuedConnection);
        },
        persistent);
    callback->setUserGesture(!fromSubFrame && m_recentInput && m_recentInput());
    m_pending.insert(id, callback);
    if (m_dispatch)
        m_dispatch(request, persistent, callback);
}

void PageBridge::cancel(int id)
{
    if (auto callback = m_pending.take(id).lock())
        callback->cancel();
}

void PageBridge::cancelPending()
{
    for (const auto& weak : qAsConst(m_pending))
        if (auto callback = weak.lock())
            callback->cancel();
    m_pending.clear();
}

int PageBridge::pendingCount() const
{
    int count = 0;
    for (const auto& weak : m_pending)
        if (auto callback = weak.lock())
            count += !callback->isCancelled();
    return count;
}

void PageBridge::sendEvent(const QString& name, const QVariantList& args)
{
    if (m_ready) {
        emit pageEvent(name, args);
        return;
    }
    if (m_waiting.size() >= kMaxWaitingEvents)
        m_waiting.removeFirst();  // a page that never gets ready must not grow this
    m_waiting.append({name, args});
}

void PageBridge::startNewPage()
{
    m_ready = false;
    m_announced = false;
    m_waiting.clear();
}

void PageBridge::ready()
{
    // Only the program's own page takes events: a page from elsewhere that
    // made its own channel client would otherwise hear every key of a
    // macro recording.
    if (!m_trusted || !m_trusted())
        return;
    m_announced = true;
    if (!m_held)
        deliverWaiting();
}

void PageBridge::holdReadiness(bool hold)
{
    m_held = hold;
    if (!hold && m_announced)
        deliverWaiting();
}

void PageBridge::deliverWaiting()
{
    m_ready = true;
    // In the order raised; an event raised while these go out (a callback
    // on this thread) goes after them.
    while (!m_waiting.isEmpty()) {
        const Event event = m_waiting.takeFirst();
        emit pageEvent(event.name, event.args);
    }
}

void PageBridge::deliverAnswer(int id, bool persistent, bool success, int code, const QString& text)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;  // cancelled meanwhile
    // An answer given on another thread arrives here after its query may
    // have been let go (the job that answered has ended): it still counts,
    // unless the query was cancelled in between.
    auto callback = it->lock();
    if (callback && callback->isCancelled()) {
        m_pending.erase(it);
        return;
    }
    if (!persistent || !callback)
        m_pending.erase(it);
    emit answer(id, success, code, text);
}
