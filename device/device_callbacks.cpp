#include "device/device_callbacks.h"

#include "base/page_events.h"

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

namespace {

// The gate between the library's callbacks and the program. A callback
// enters it (counted), does its work, and leaves; close() shuts the gate and
// waits until no callback is inside, so a handler being destroyed is never
// touched afterwards. The lock guards the gate's state only and is never held
// while the program calls into the library: a library that delivers a data
// report on the same thread while it is being armed would otherwise wait on
// its own thread for ever.
struct Gate
{
    QMutex lock;
    QWaitCondition idle;
    bool open = false;
    int inside = 0;
    // Only the first of every five notifications reaches the page.
    int eventCounter = 0;
    std::function<void()> refreshTable;
};

Gate& gate()
{
    static Gate g;
    return g;
}

// One callback's stay inside the gate.
class Visit
{
public:
    Visit()
    {
        QMutexLocker lock(&gate().lock);
        m_entered = gate().open;
        if (m_entered)
            ++gate().inside;
    }
    ~Visit()
    {
        if (!m_entered)
            return;
        QMutexLocker lock(&gate().lock);
        if (--gate().inside == 0)
            gate().idle.wakeAll();
    }
    bool entered() const { return m_entered; }

private:
    bool m_entered = false;
};

}  // namespace

namespace device_callbacks {

void open()
{
    QMutexLocker lock(&gate().lock);
    gate().open = true;
}

void close()
{
    QMutexLocker lock(&gate().lock);
    gate().open = false;
    while (gate().inside > 0)
        gate().idle.wait(&gate().lock);
}

void setRefresh(std::function<void()> refresh)
{
    QMutexLocker lock(&gate().lock);
    gate().refreshTable = std::move(refresh);
}

QString reportText(const uint8_t* report)
{
    static const char digits[] = "0123456789abcdef";
    QString hex;
    hex.reserve(16);
    for (int i = 0; i < 8; ++i) {
        hex.append(QLatin1Char(digits[report[i] >> 4]));
        hex.append(QLatin1Char(digits[report[i] & 0xf]));
    }
    return hex;
}

}  // namespace device_callbacks

bool deviceEventCallback(uint32_t notification)
{
    const Visit visit;
    if (!visit.entered())
        return true;
    bool reaches = false;
    std::function<void()> refresh;
    {
        QMutexLocker lock(&gate().lock);
        reaches = gate().eventCounter == 0;
        gate().eventCounter = gate().eventCounter + 1 == 5 ? 0 : gate().eventCounter + 1;
        refresh = gate().refreshTable;
    }
    if (reaches) {
        if (refresh)
            refresh();  // calls into the library: no lock held
        page_events::devicesChanged(int(notification & 0xffff));
    }
    return true;
}

bool deviceDataCallback(const uint8_t* const* report, intptr_t)
{
    if (!report || !*report)
        return true;
    const Visit visit;
    if (visit.entered())
        page_events::onDeviceData(device_callbacks::reportText(*report));
    return true;
}
