#pragma once
// The answer path of one page query: Success(text) or Failure(code, message).
// Shared by everyone who holds the query (the dispatcher, a handler that
// answers later); callable from any thread. A non-persistent query delivers
// only its first answer; a cancelled query (page navigated or closed,
// renderer ended, page cancelled it) delivers nothing. Where an answer goes
// is the sink's business: the page's bridge carries it to the page's
// thread; a test or a native caller takes it on the spot. Nothing here
// knows the browser engine, so the commands and their tests do not either.

#include <QMetaType>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QueryCallback
{
public:
    using Sink = std::function<void(bool success, int code, const QString& text)>;

    explicit QueryCallback(Sink sink, bool persistent = false);

    void Success(const QString& response);
    void Failure(int errorCode, const QString& errorMessage);

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool isPersistent() const { return m_persistent; }

    // The query came from the page's main frame moments after the user
    // clicked or pressed a key on the page (the page's bridge tells; a
    // script alone, a sub-frame or a later timer never is): what a command
    // that hands something to the desktop needs.
    void setUserGesture(bool gesture) { m_userGesture = gesture; }
    bool userGesture() const { return m_userGesture; }

private:
    void deliver(bool success, int code, const QString& text);

    const Sink m_sink;
    const bool m_persistent;
    std::atomic<bool> m_answered{false};
    std::atomic<bool> m_cancelled{false};
    bool m_userGesture = false;
};

using CallbackPtr = std::shared_ptr<QueryCallback>;
Q_DECLARE_METATYPE(CallbackPtr)
