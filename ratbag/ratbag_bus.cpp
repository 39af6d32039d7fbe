#include "ratbag/ratbag_bus.h"

#include <atomic>
#include <cstring>

namespace hxratbag {
namespace bus {
namespace {

constexpr int kTimeoutMs = 5000;
std::atomic<unsigned long> g_calls{0};

GVariant* callSync(GDBusConnection* connection, const char* destination, const std::string& path,
                   const char* interface, const char* method, GVariant* parameters,
                   const GVariantType* replyType)
{
    ++g_calls;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, destination, path.c_str(), interface, method, parameters, replyType,
        G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &error);
    if (error)
        g_error_free(error);
    return reply;
}

// All properties of an object's interface, as a{sv}; null when unreadable.
GVariant* getAll(GDBusConnection* connection, const std::string& path, const char* interface)
{
    GVariant* reply =
        callSync(connection, kRatbagName, path, "org.freedesktop.DBus.Properties", "GetAll",
                 g_variant_new("(s)", interface), G_VARIANT_TYPE("(a{sv})"));
    if (!reply)
        return nullptr;
    GVariant* all = g_variant_get_child_value(reply, 0);
    g_variant_unref(reply);
    return all;
}

std::string stringOf(GVariant* all, const char* name)
{
    std::string s;
    if (GVariant* v = g_variant_lookup_value(all, name, G_VARIANT_TYPE_STRING)) {
        s = g_variant_get_string(v, nullptr);
        g_variant_unref(v);
    }
    return s;
}

bool boolOf(GVariant* all, const char* name, bool fallback = false)
{
    bool b = fallback;
    if (GVariant* v = g_variant_lookup_value(all, name, G_VARIANT_TYPE_BOOLEAN)) {
        b = g_variant_get_boolean(v);
        g_variant_unref(v);
    }
    return b;
}

uint32_t uintOf(GVariant* all, const char* name)
{
    uint32_t u = 0;
    if (GVariant* v = g_variant_lookup_value(all, name, G_VARIANT_TYPE_UINT32)) {
        u = g_variant_get_uint32(v);
        g_variant_unref(v);
    }
    return u;
}

std::vector<uint32_t> uintsOf(GVariant* all, const char* name)
{
    std::vector<uint32_t> list;
    if (GVariant* v = g_variant_lookup_value(all, name, G_VARIANT_TYPE("au"))) {
        gsize n = 0;
        const auto* items = static_cast<const guint32*>(g_variant_get_fixed_array(v, &n, 4));
        list.assign(items, items + n);
        g_variant_unref(v);
    }
    return list;
}

std::vector<std::string> pathsOf(GVariant* all, const char* name)
{
    std::vector<std::string> paths;
    if (GVariant* v = g_variant_lookup_value(all, name, G_VARIANT_TYPE_OBJECT_PATH_ARRAY)) {
        GVariantIter it;
        g_variant_iter_init(&it, v);
        const gchar* path = nullptr;
        while (g_variant_iter_next(&it, "&o", &path))
            paths.push_back(path);
        g_variant_unref(v);
    }
    return paths;
}

}  // namespace

GDBusConnection* connect(std::string* error)
{
    GError* e = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &e);
    GDBusConnection* connection = nullptr;
    if (address) {
        connection = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                 | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &e);
        g_free(address);
    }
    if (e) {
        if (error)
            *error = e->message;
        g_error_free(e);
    }
    if (connection)
        g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

bool nameHasOwner(GDBusConnection* connection)
{
    GVariant* reply = callSync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner",
                               g_variant_new("(s)", kRatbagName), G_VARIANT_TYPE("(b)"));
    bool owned = false;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    return owned;
}

bool nameActivatable(GDBusConnection* connection)
{
    GVariant* reply =
        callSync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus", "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"));
    bool found = false;
    if (reply) {
        GVariantIter* it = nullptr;
        g_variant_get(reply, "(as)", &it);
        const gchar* name = nullptr;
        while (g_variant_iter_next(it, "&s", &name))
            found = found || std::strcmp(name, kRatbagName) == 0;
        g_variant_iter_free(it);
        g_variant_unref(reply);
    }
    return found;
}

int apiVersion(GDBusConnection* connection)
{
    GVariant* v = getProperty(connection, kManagerPath, kManagerInterface, "APIVersion");
    if (!v)
        return -1;
    const int version = g_variant_is_of_type(v, G_VARIANT_TYPE_INT32) ? g_variant_get_int32(v) : -1;
    g_variant_unref(v);
    return version;
}

std::vector<std::string> devicePaths(GDBusConnection* connection)
{
    std::vector<std::string> paths;
    GVariant* all = getAll(connection, kManagerPath, kManagerInterface);
    if (all) {
        paths = pathsOf(all, "Devices");
        g_variant_unref(all);
    }
    return paths;
}

bool readProfile(GDBusConnection* connection, const std::string& path, Profile* profile)
{
    GVariant* all = getAll(connection, path, kProfileInterface);
    if (!all)
        return false;
    profile->path = path;
    profile->active = boolOf(all, "IsActive");
    profile->reportRate = uintOf(all, "ReportRate");
    profile->reportRates = uintsOf(all, "ReportRates");
    const std::vector<std::string> resolutions = pathsOf(all, "Resolutions");
    const std::vector<std::string> buttons = pathsOf(all, "Buttons");
    g_variant_unref(all);

    profile->resolutions.clear();
    for (const std::string& r : resolutions) {
        GVariant* res = getAll(connection, r, kResolutionInterface);
        if (!res)
            return false;
        Resolution resolution;
        resolution.path = r;
        resolution.active = boolOf(res, "IsActive");
        resolution.isDefault = boolOf(res, "IsDefault");
        resolution.disabled = boolOf(res, "IsDisabled");
        if (GVariant* value = g_variant_lookup_value(res, "Resolution", nullptr)) {
            resolution.dpi = resolutionValue(value);
            g_variant_unref(value);
        }
        // Every resolution of a profile offers the same list.
        if (profile->dpiList.empty())
            profile->dpiList = uintsOf(res, "Resolutions");
        g_variant_unref(res);
        profile->resolutions.push_back(resolution);
    }
    profile->buttons.clear();
    for (const std::string& b : buttons) {
        GVariant* btn = getAll(connection, b, kButtonInterface);
        if (!btn)
            return false;
        Button button;
        button.path = b;
        button.actionTypes = uintsOf(btn, "ActionTypes");
        if (GVariant* mapping = g_variant_lookup_value(btn, "Mapping", G_VARIANT_TYPE("(uv)"))) {
            button.mapping = readMapping(mapping);
            g_variant_unref(mapping);
        }
        g_variant_unref(btn);
        profile->buttons.push_back(button);
    }
    return true;
}

bool readDevice(GDBusConnection* connection, const std::string& path, Device* device)
{
    GVariant* all = getAll(connection, path, kDeviceInterface);
    if (!all)
        return false;
    device->path = path;
    device->name = stringOf(all, "Name");
    device->model = stringOf(all, "Model");
    device->firmware = stringOf(all, "FirmwareVersion");
    const std::vector<std::string> profiles = pathsOf(all, "Profiles");
    g_variant_unref(all);
    device->profiles.clear();
    for (const std::string& p : profiles) {
        Profile profile;
        if (!readProfile(connection, p, &profile))
            return false;
        device->profiles.push_back(profile);
    }
    return !device->profiles.empty();
}

bool setProperty(GDBusConnection* connection, const std::string& path, const char* interface,
                 const char* name, GVariant* value)
{
    GVariant* reply = callSync(connection, kRatbagName, path, "org.freedesktop.DBus.Properties",
                               "Set", g_variant_new("(ssv)", interface, name, value), nullptr);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

bool callMethod(GDBusConnection* connection, const std::string& path, const char* interface,
                const char* method)
{
    GVariant* reply = callSync(connection, kRatbagName, path, interface, method, nullptr, nullptr);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

GVariant* getProperty(GDBusConnection* connection, const std::string& path, const char* interface,
                      const char* name)
{
    GVariant* reply =
        callSync(connection, kRatbagName, path, "org.freedesktop.DBus.Properties", "Get",
                 g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"));
    if (!reply)
        return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

uint32_t resolutionValue(GVariant* value)
{
    GVariant* inner = g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)
                          ? g_variant_get_variant(value)
                          : g_variant_ref(value);
    uint32_t dpi = 0;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32))
        dpi = g_variant_get_uint32(inner);
    else if (g_variant_is_of_type(inner, G_VARIANT_TYPE("(uu)")))
        g_variant_get(inner, "(uu)", &dpi, nullptr);
    g_variant_unref(inner);
    return dpi;
}

ButtonMapping readMapping(GVariant* value)
{
    ButtonMapping m;
    GVariant* payload = nullptr;
    g_variant_get(value, "(uv)", &m.type, &payload);
    if (!payload)
        return m;
    if (g_variant_is_of_type(payload, G_VARIANT_TYPE_UINT32)) {
        m.value = g_variant_get_uint32(payload);
    } else if (g_variant_is_of_type(payload, G_VARIANT_TYPE("a(uu)"))) {
        GVariantIter it;
        g_variant_iter_init(&it, payload);
        guint32 type = 0, v = 0;
        while (g_variant_iter_next(&it, "(uu)", &type, &v))
            m.macro.push_back({type, v});
    }
    g_variant_unref(payload);
    return m;
}

GVariant* mappingVariant(const ButtonMapping& mapping)
{
    if (mapping.type == kActionMacro) {
        GVariantBuilder events;
        g_variant_builder_init(&events, G_VARIANT_TYPE("a(uu)"));
        for (const MacroEvent& e : mapping.macro)
            g_variant_builder_add(&events, "(uu)", e.first, e.second);
        return g_variant_new("(uv)", mapping.type, g_variant_builder_end(&events));
    }
    return g_variant_new("(uv)", mapping.type, g_variant_new_uint32(mapping.value));
}

unsigned long callCount()
{
    return g_calls.load();
}

}  // namespace bus
}  // namespace hxratbag
