#pragma once
// A sink for the page events that records them, for tests of the parts that
// raise them (device callbacks, macro recorder, process monitor) without a
// browser. Events may arrive on any thread. Installed for its lifetime.

#include "base/page_events.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

class RecordingPageEvents : public PageEventSink
{
public:
    RecordingPageEvents() { setPageEventSink(this); }
    ~RecordingPageEvents() override { setPageEventSink(nullptr); }

    // Each event as "name:arg,arg,…", in order of arrival.
    QStringList events() const
    {
        QMutexLocker lock(&m_lock);
        return m_events;
    }
    void clear()
    {
        QMutexLocker lock(&m_lock);
        m_events.clear();
    }

    void devicesChanged(int code) override { record("devicesChanged", {QString::number(code)}); }
    void macroItem(const QString& kind, const QString& value, const QString& keyCode,
                   const QString& extended) override
    {
        record("macroItem", {kind, value, keyCode, extended});
    }
    void currentPropChanged(int propIndex, int proMode) override
    {
        record("currentPropChanged", {QString::number(propIndex), QString::number(proMode)});
    }
    void navStateChanged(bool back, bool forward) override
    {
        record("navStateChanged", {QString::number(back), QString::number(forward)});
    }
    void onDeviceData(const QString& hex) override { record("onDeviceData", {hex}); }
    void onProcessChanged(const QString& index, bool running) override
    {
        record("onProcessChanged", {index, QString::number(running)});
    }

private:
    void record(const char* name, const QStringList& args)
    {
        QMutexLocker lock(&m_lock);
        m_events.append(QLatin1String(name) + QLatin1Char(':') + args.join(QLatin1Char(',')));
    }

    mutable QMutex m_lock;
    QStringList m_events;
};
