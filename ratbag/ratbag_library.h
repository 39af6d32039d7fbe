#pragma once
// The library's one instance: the mice ratbagd shows, kept as models that
// follow the daemon's signals (device_unit.h), with what the daemon cannot
// hold kept on the host; the library's own thread, which watches the bus
// and raises the client's notifications (an outside change of a mouse
// included); and the client's calls. Reads answer from the models. Every
// write, whether a change of a profile or a fixed-map property block, is
// one change: checked whole against the mouse's view, planned by the units
// of the objects it touches, sent as one batch with one commit, read back.
//
// No lock is held while the client's callback runs (the client lists the
// devices again from inside a notification), nor during a call to the bus.

#include "mouse/change.h"
#include "ratbag/host_mouse.h"
#include "ratbag/ratbag_model.h"
#include "ratbag/write_plan.h"

#include <gio/gio.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hxratbag {

using EventCallback = bool (*)(uint32_t notification);

class RatbagLibrary
{
public:
    static RatbagLibrary& instance();
    ~RatbagLibrary();

    int listDevices(const uint32_t* filterWords, uint8_t* block, int size);
    void setEventCallback(EventCallback callback) { m_eventCallback = callback; }
    int readProperty(const std::string& id, uint8_t* buffer, int size, int property);
    int writeProperty(const std::string& id, const uint8_t* data, int size, int property);
    int read(const std::string& id, uint8_t* buffer, int size, int address);
    int write(const std::string& id, const uint8_t* data, int size, int address);
    int notify(const std::string& id, uint32_t value, uint8_t* scratch);
    int describe(const std::string& id, char* buffer, int size, int* length);
    int apply(const std::string& id, const std::string& text);

private:
    struct Entry
    {
        Device device;
        std::string hostFile;
        HostMouse host;
        // What the client last read of the fixed map's blocks, so a block
        // written back changes only what the client changed (never puts
        // back a value another program set).
        bool dpiRead = false;
        std::array<uint8_t, kDpiBlockSize> lastDpi{};
        bool buttonsRead = false;
        std::array<uint8_t, kButtonMapSize> lastButtons{};
        Refusal refusal = kRefusedNothing;
    };

    RatbagLibrary();
    void run();
    void loadAll();
    bool loadDevice(const std::string& path, Entry* entry);
    void raiseChange(uint32_t notification);
    // An outside change seen: the client is told once, shortly, however
    // many signals one change brought.
    void scheduleChanged();

    static void onNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant* parameters, gpointer self);
    static void onPropertiesChanged(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                    const gchar*, GVariant* parameters, gpointer self);
    static void onResync(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                         const gchar*, GVariant*, gpointer self);
    void devicesChanged(const std::vector<std::string>& paths);

    // Locked: the entry of a hardware id, or null.
    Entry* find(const std::string& id);
    // The one write road.
    int change(const std::string& id, const mouse::Change& change);
    // Sends a plan for the entry and takes in what it read back; the
    // memory of the buttons is kept only when the daemon kept the change.
    // `before` is the model as it was before the write was put into it.
    int carryOut(const std::string& id, const WritePlan& plan, const std::string& devicePath,
                 const std::map<ButtonKey, ButtonMemory>& memory, const Device& before);
    // Buttons that play a macro slot from `first` to `last` are given the
    // slot's new events.
    int replayMacros(const std::string& id, int first, int last);
    int refuse(const std::string& id, Refusal refusal);

    std::mutex m_lock;
    std::map<std::string, Entry> m_devices;  // by hardware id
    int m_api = 0;
    LibraryState m_state = kStateStarting;  // until the daemon was first asked

    std::atomic<EventCallback> m_eventCallback{nullptr};
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GDBusConnection* m_connection = nullptr;
    std::atomic<bool> m_changedPending{false};
    std::thread m_thread;
};

// The hardware id the client knows a device by: stable while it is plugged.
std::string hardwareIdOf(const std::string& devicePath);

}  // namespace hxratbag
