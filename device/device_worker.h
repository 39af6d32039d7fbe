#pragma once
// The thread the page's device commands run on, one after another in the
// order they came: a device library may wait on its mouse or its daemon (a
// write to ratbagd is a round trip; a slow daemon takes seconds), and the
// window's thread must never wait with it. Each job answers its own page
// query when it is done (an answer may come from any thread).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class DeviceWorker
{
public:
    static DeviceWorker& instance();

    // Runs `job` after every job posted before it.
    void post(std::function<void()> job);
    // Returns once every job posted so far has run: before the device
    // library's binding goes (a library switch, the end).
    void drain();

    ~DeviceWorker();

private:
    DeviceWorker();
    void run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
