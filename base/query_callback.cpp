#include "base/query_callback.h"

QueryCallback::QueryCallback(Sink sink, bool persistent)
    : m_sink(std::move(sink))
    , m_persistent(persistent)
{
}

void QueryCallback::Success(const QString& response)
{
    deliver(true, 0, response);
}

void QueryCallback::Failure(int errorCode, const QString& errorMessage)
{
    deliver(false, errorCode, errorMessage);
}

void QueryCallback::deliver(bool success, int code, const QString& text)
{
    if (m_cancelled)
        return;
    if (!m_persistent && m_answered.exchange(true))
        return;  // a non-persistent query takes its first answer only
    if (m_sink)
        m_sink(success, code, text);
}
