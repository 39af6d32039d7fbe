#pragma once
// ratbagd's D-Bus API as this library uses it, over GDBus: a private
// connection to the system bus (DBUS_SYSTEM_BUS_ADDRESS when set), the
// manager's version and devices, a whole device read into the model, and
// the writes (a property set, a method call). Every call is synchronous
// and may come from any thread; each is counted, for the benchmark.

#include "ratbag/ratbag_model.h"

#include <gio/gio.h>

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

namespace bus {

// Null (with `error` set) when there is no system bus.
GDBusConnection* connect(std::string* error);

bool nameHasOwner(GDBusConnection* connection);
// True when the bus can start ratbagd on demand (it is installed).
bool nameActivatable(GDBusConnection* connection);

// The manager's APIVersion, or -1.
int apiVersion(GDBusConnection* connection);
std::vector<std::string> devicePaths(GDBusConnection* connection);
// False when any part of the device cannot be read.
bool readDevice(GDBusConnection* connection, const std::string& path, Device* device);
bool readProfile(GDBusConnection* connection, const std::string& path, Profile* profile);

bool setProperty(GDBusConnection* connection, const std::string& path, const char* interface,
                 const char* name, GVariant* value);
bool callMethod(GDBusConnection* connection, const std::string& path, const char* interface,
                const char* method);
// A new reference, or null.
GVariant* getProperty(GDBusConnection* connection, const std::string& path, const char* interface,
                      const char* name);

// A resolution's value ("u", or the x of "(uu)").
uint32_t resolutionValue(GVariant* value);
// A button's Mapping "(uv)".
ButtonMapping readMapping(GVariant* value);
// A floating "(uv)" for a mapping.
GVariant* mappingVariant(const ButtonMapping& mapping);

// How many calls went to the bus.
unsigned long callCount();

}  // namespace bus
}  // namespace hxratbag
