#pragma once
// The library's one instance: the mice ratbagd shows, kept as a model that
// follows the daemon's signals, with what the daemon cannot hold kept on the
// host; the library's own thread, which watches the bus and raises the
// client's notifications; and the client's calls, answered from the model
// (reads) or carried to the daemon (writes: only what changed, checked
// first, committed once, read back).
//
// No lock is held while the client's callback runs: the client lists the
// devices again from inside a notification.

#include "ratbag/host_mouse.h"
#include "ratbag/hx_mapping.h"
#include "ratbag/ratbag_model.h"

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

private:
    struct Entry
    {
        Device device;
        std::string hostFile;
        HostMouse host;
        // What the client last read, so a write changes only what the
        // client changed (never puts back a value another program set).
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

    static void onNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant* parameters, gpointer self);
    static void onPropertiesChanged(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                    const gchar*, GVariant* parameters, gpointer self);
    static void onResync(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                         const gchar*, GVariant*, gpointer self);
    void devicesChanged(const std::vector<std::string>& paths);
    void applyChange(const std::string& path, const char* interface, GVariant* changed);

    // Locked: the entry of a hardware id, or null.
    Entry* find(const std::string& id);
    int writeMode(const std::string& id, int mode);
    int writeDpi(const std::string& id, const uint8_t* block);
    int writeRate(const std::string& id, int code);
    int writeButtons(const std::string& id, const uint8_t* records);
    // Sets the mappings on the daemon, commits once and reads them back.
    bool applyMappings(const std::vector<std::pair<std::string, ButtonMapping>>& changes,
                       const std::string& devicePath);
    int refuse(const std::string& id, Refusal refusal);

    std::mutex m_lock;
    std::map<std::string, Entry> m_devices;  // by hardware id
    int m_api = 0;
    LibraryState m_state = kStateNoDaemon;

    std::atomic<EventCallback> m_eventCallback{nullptr};
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GDBusConnection* m_connection = nullptr;
    std::thread m_thread;
    std::mutex m_readyLock;
    std::condition_variable m_readyChanged;
    bool m_ready = false;
};

// The hardware id the client knows a device by: stable while it is plugged.
std::string hardwareIdOf(const std::string& devicePath);

}  // namespace hxratbag
