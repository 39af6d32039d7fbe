#pragma once
// The native end of one page's bridge, published on the page's web channel
// as "teskRouter". Pages call query/cancel; answers and the six events go
// back as signals. Queries of a page that is not from the program folder are
// never dispatched.
//
// A signal reaches the page only once its side of the channel listens, which
// is some time after the page started loading (later still on a busy
// machine). Events raised before that wait here, in order, until the page's
// bridge says it is ready; each new page load starts a new wait. A page from
// outside the program folder is never ready.

#include "base/query_callback.h"

#include <QHash>
#include <QObject>
#include <QVariantList>

#include <functional>

class PageBridge : public QObject
{
    Q_OBJECT
public:
    using Dispatch = std::function<void(const QString& request, bool persistent, CallbackPtr)>;
    using Trust = std::function<bool()>;
    // Whether the user clicked or pressed a key on the page moments ago.
    using UserInput = std::function<bool()>;

    PageBridge(Trust trusted, Dispatch dispatch, QObject* parent = nullptr);
    // Tells the queries of the page's main frame that come right after the
    // user's input from the others (QueryCallback::userGesture).
    void setUserInput(UserInput recentInput) { m_recentInput = std::move(recentInput); }

    // Cancels every query of the page that is still waiting for an answer.
    void cancelPending();
    int pendingCount() const;

    // Sends one event to the page, or keeps it until the page is ready.
    void sendEvent(const QString& name, const QVariantList& args);
    // A new page is loading: what waited for the old one is dropped, and
    // events wait for the new page's bridge.
    void startNewPage();
    // Events waiting for the page, oldest first.
    int waitingEventCount() const { return m_waiting.size(); }
    // The most events kept for a page that is not ready; older ones go.
    static constexpr int kMaxWaitingEvents = 1000;

    // Tests: while held, the page's word that it is ready is noted but not
    // acted on, so a test can raise events in the window before it.
    void holdReadiness(bool hold);
    // The page said it is ready (whether or not that was held).
    bool readinessAnnounced() const { return m_announced; }

public slots:
    // `fromSubFrame`: the page's top frame relays the query of one of its
    // frames (bridge.js); such a query is never the user's gesture.
    void query(int id, const QString& request, bool persistent, bool fromSubFrame);
    void cancel(int id);
    // The page's bridge listens and the page's own scripts have run.
    void ready();

signals:
    void answer(int id, bool success, int code, const QString& text);
    void pageEvent(const QString& name, const QVariantList& args);

private:
    void deliverAnswer(int id, bool persistent, bool success, int code, const QString& text);

    void deliverWaiting();

    Trust m_trusted;
    Dispatch m_dispatch;
    UserInput m_recentInput;
    QHash<int, std::weak_ptr<QueryCallback>> m_pending;
    struct Event
    {
        QString name;
        QVariantList args;
    };
    QList<Event> m_waiting;
    bool m_ready = false;      // the current page takes events
    bool m_announced = false;  // the current page said it is ready
    bool m_held = false;
};
