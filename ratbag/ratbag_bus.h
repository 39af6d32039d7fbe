#pragma once
// ratbagd's D-Bus API as this library uses it, over GDBus: a private
// connection to the system bus (DBUS_SYSTEM_BUS_ADDRESS when set), calls
// sent together and answered together (a batch: the daemon takes them in
// order, the wait is one round trip), the properties of an object read with
// their types checked, and every failing call logged with its call and the
// daemon's message.

#include "ratbag/ratbag_model.h"

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hxratbag {

constexpr const char* kRatbagName = "org.freedesktop.ratbag1";
constexpr const char* kManagerPath = "/org/freedesktop/ratbag1";
constexpr const char* kManagerInterface = "org.freedesktop.ratbag1.Manager";
constexpr const char* kDeviceInterface = "org.freedesktop.ratbag1.Device";
constexpr const char* kProfileInterface = "org.freedesktop.ratbag1.Profile";
constexpr const char* kResolutionInterface = "org.freedesktop.ratbag1.Resolution";
constexpr const char* kButtonInterface = "org.freedesktop.ratbag1.Button";
constexpr const char* kLedInterface = "org.freedesktop.ratbag1.Led";

// One line on the standard error, "libhx-ratbag: ...".
void logLine(const std::string& text);

namespace bus {

// Null (with `error` set) when there is no system bus.
GDBusConnection* connect(std::string* error);

bool nameHasOwner(GDBusConnection* connection);
// True when the bus can start ratbagd on demand (it is installed).
bool nameActivatable(GDBusConnection* connection);
// The manager's APIVersion, or -1.
int apiVersion(GDBusConnection* connection);

// Ends every call waiting on the daemon at once, and fails every call made
// afterwards: the library is going away, whatever the daemon does.
void cancelAll();
// The most this library holds of what the daemon sends: a longer string is
// cut, a longer list is cut, with one log line each.
constexpr size_t kMaxTextBytes = 1024;
constexpr size_t kMaxNumbers = 1024;
constexpr size_t kMaxPaths = 64;
constexpr size_t kMaxMacroEventsHeld = 4096;
std::vector<std::string> devicePaths(GDBusConnection* connection);

// Calls sent at once and answered together. Each call's reply (or its
// failure, logged once with the call it answers) is kept by its index.
class Batch
{
public:
    explicit Batch(GDBusConnection* connection);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // `parameters` may be floating; `replyType` may be null.
    int call(const std::string& path, const char* interface, const char* method,
             GVariant* parameters, const GVariantType* replyType);
    int getAll(const std::string& path, const char* interface);
    int get(const std::string& path, const char* interface, const char* property);
    // `value` is the property's value (floating is fine), wrapped as "v".
    int set(const std::string& path, const char* interface, const char* property, GVariant* value);
    size_t size() const { return m_calls.size(); }

    // Sends what was added since the last run, then waits for every answer
    // (each at most `timeoutMs`).
    void run(int timeoutMs = 5000);

    bool ok(int index) const { return m_calls[size_t(index)].reply != nullptr; }
    // Borrowed, alive with the batch: the reply's first child (a{sv} of
    // GetAll, the value inside Get's "v"), or null.
    GVariant* value(int index) const;
    const std::string& error(int index) const { return m_calls[size_t(index)].error; }
    // What the call was, for a log line or a refusal: "Set Resolution on /...".
    std::string what(int index) const;

private:
    struct Call
    {
        std::string path;
        std::string interface;
        std::string method;
        std::string detail;  // the property of a Get or Set
        GVariant* parameters = nullptr;
        const GVariantType* replyType = nullptr;
        GVariant* reply = nullptr;
        GVariant* value = nullptr;  // the reply's first child, unwrapped
        std::string error;
        bool sent = false;
    };
    static void onReply(GObject* source, GAsyncResult* result, gpointer data);

    GDBusConnection* m_connection;
    std::vector<Call> m_calls;
    int m_pending = 0;
};

// The properties of one object (GetAll's a{sv}), each read with the type it
// must have: a member of another type is left out, with one log line.
class Properties
{
public:
    Properties(GVariant* all, std::string path);
    bool has(const char* name) const;
    std::string text(const char* name) const;
    bool boolean(const char* name, bool fallback = false) const;
    uint32_t number(const char* name) const;
    std::vector<uint32_t> numbers(const char* name) const;
    std::vector<std::string> paths(const char* name) const;
    // A new reference of any type, or null.
    GVariant* raw(const char* name) const;

private:
    GVariant* typed(const char* name, const GVariantType* type) const;
    GVariant* m_all;
    std::string m_path;
};

// A resolution's value: "u", or "(uu)" for X and Y apart (in a "v" or not).
bool resolutionValue(GVariant* value, uint32_t* x, uint32_t* y, bool* separate);
// A button's Mapping "(uv)"; false for anything else.
bool readMapping(GVariant* value, ButtonMapping* mapping);
// A floating "(uv)" for a mapping.
GVariant* mappingVariant(const ButtonMapping& mapping);

// How many calls went to the bus.
unsigned long callCount();

}  // namespace bus
}  // namespace hxratbag
