#pragma once
// The six page events as the parts below the browser raise them (device
// callbacks, macro recorder, process monitor, main window). The browser's
// client handler is the sink that carries them to the page; while no sink is
// set (early start-up, tests of one part) they are dropped. Callable from any
// thread.

#include <QString>

class PageEventSink
{
public:
    virtual ~PageEventSink() = default;
    virtual void devicesChanged(int code) = 0;
    virtual void macroItem(const QString& kind, const QString& value, const QString& keyCode,
                           const QString& extended) = 0;
    virtual void currentPropChanged(int propIndex, int proMode) = 0;
    virtual void navStateChanged(bool canGoBack, bool canGoForward) = 0;
    virtual void onDeviceData(const QString& hex) = 0;
    virtual void onProcessChanged(const QString& index, bool running) = 0;
};

// Sets the sink (null: events are dropped). The sink must outlive its
// registration.
void setPageEventSink(PageEventSink* sink);
PageEventSink* pageEventSink();

// Each sends its event to the sink, if there is one.
namespace page_events {
void devicesChanged(int code);
void macroItem(const QString& kind, const QString& value, const QString& keyCode,
               const QString& extended);
void currentPropChanged(int propIndex, int proMode);
void onDeviceData(const QString& hex);
void onProcessChanged(const QString& index, bool running);
}  // namespace page_events
