#include "device/device_worker.h"

DeviceWorker& DeviceWorker::instance()
{
    static DeviceWorker worker;
    return worker;
}

DeviceWorker::DeviceWorker()
    : m_thread([this] { run(); })
{
}

DeviceWorker::~DeviceWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void DeviceWorker::post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void DeviceWorker::drain()
{
    // Called from the worker itself it would wait for ever.
    if (std::this_thread::get_id() == m_thread.get_id())
        return;
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void DeviceWorker::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;  // stopping, with nothing left
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
