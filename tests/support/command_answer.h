#pragma once
// Runs one page command on a host, as the page's bridge would, and records
// what the page would be answered. The query is persistent so that every
// answer is counted: a command must answer once, or (for the commands the
// page sends without waiting) never. A test that uses it links
// tesk_commands.

#include "base/query_callback.h"
#include "commands/command_registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <memory>
#include <mutex>

struct CommandAnswer
{
    int count = 0;  // how many answers the query got
    bool ok = false;
    int code = 0;
    QString text;  // of the first answer
};

// Held while an answer is recorded: a device command answers from the
// device thread.
inline std::mutex& answerLock()
{
    static std::mutex lock;
    return lock;
}

// The record is shared with the query: a command that answers later (after
// a dialog, a device's reply) fills it in then.
inline std::shared_ptr<CommandAnswer> answerRecord(CallbackPtr* callback)
{
    auto answer = std::make_shared<CommandAnswer>();
    *callback = std::make_shared<QueryCallback>(
        [answer](bool ok, int code, const QString& text) {
            std::lock_guard<std::mutex> lock(answerLock());
            if (answer->count++ == 0) {
                answer->ok = ok;
                answer->code = code;
                answer->text = text;
            }
        },
        true);
    return answer;
}

// A request already read into its members.
inline std::shared_ptr<CommandAnswer> sendCommand(CommandHost& host, const QVariantMap& params)
{
    CallbackPtr callback;
    auto answer = answerRecord(&callback);
    dispatchCommand(host, params.value(QStringLiteral("funcname")).toString(), params, callback);
    return answer;
}

// A request as the page's text, read as the bridge reads it.
inline std::shared_ptr<CommandAnswer> sendRequest(CommandHost& host, const QString& request)
{
    CallbackPtr callback;
    auto answer = answerRecord(&callback);
    dispatchRequest(host, request, callback);
    return answer;
}

// The answer of a command that answers later (the device commands answer
// from the device thread): waits for it, at most `ms`, keeping the event
// loop going.
inline CommandAnswer awaitAnswer(const std::shared_ptr<CommandAnswer>& answer, int ms = 15000)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(answerLock());
            if (answer->count > 0 || waited.elapsed() >= ms)
                return *answer;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}
