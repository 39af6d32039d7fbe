#include "base/page_events.h"

#include <atomic>

namespace {
std::atomic<PageEventSink*> g_sink{nullptr};
}  // namespace

void setPageEventSink(PageEventSink* sink)
{
    g_sink = sink;
}

PageEventSink* pageEventSink()
{
    return g_sink;
}

namespace page_events {

void devicesChanged(int code)
{
    if (PageEventSink* sink = g_sink)
        sink->devicesChanged(code);
}

void macroItem(const QString& kind, const QString& value, const QString& keyCode,
               const QString& extended)
{
    if (PageEventSink* sink = g_sink)
        sink->macroItem(kind, value, keyCode, extended);
}

void currentPropChanged(int propIndex, int proMode)
{
    if (PageEventSink* sink = g_sink)
        sink->currentPropChanged(propIndex, proMode);
}

void onDeviceData(const QString& hex)
{
    if (PageEventSink* sink = g_sink)
        sink->onDeviceData(hex);
}

void onProcessChanged(const QString& index, bool running)
{
    if (PageEventSink* sink = g_sink)
        sink->onProcessChanged(index, running);
}

}  // namespace page_events
