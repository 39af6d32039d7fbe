#include "ratbag/ratbag_bus.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace hxratbag {

void logLine(const std::string& text)
{
    std::fprintf(stderr, "libhx-ratbag: %s\n", text.c_str());
}

namespace bus {
namespace {

constexpr int kTimeoutMs = 5000;
std::atomic<unsigned long> g_calls{0};

// Cancelled once, when the library goes: every call takes it.
GCancellable* quitting()
{
    static GCancellable* cancellable = g_cancellable_new();
    return cancellable;
}

// One synchronous call of the bus itself (the name owner's questions).
GVariant* busCall(GDBusConnection* connection, const char* method, GVariant* parameters,
                  const GVariantType* replyType)
{
    ++g_calls;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        parameters, replyType, G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, quitting(), &error);
    if (error) {
        logLine(std::string("org.freedesktop.DBus.") + method + " failed: " + error->message);
        g_error_free(error);
    }
    return reply;
}

}  // namespace

GDBusConnection* connect(std::string* error)
{
    GError* e = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, quitting(), &e);
    GDBusConnection* connection = nullptr;
    if (address) {
        connection = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                 | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, quitting(), &e);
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
    GVariant* reply = busCall(connection, "NameHasOwner", g_variant_new("(s)", kRatbagName),
                              G_VARIANT_TYPE("(b)"));
    // GLib writes a gboolean (four bytes), never into a bool.
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    return owned;
}

bool nameActivatable(GDBusConnection* connection)
{
    GVariant* reply = busCall(connection, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"));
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
    Batch batch(connection);
    const int get = batch.get(kManagerPath, kManagerInterface, "APIVersion");
    batch.run();
    GVariant* v = batch.value(get);
    if (!v)
        return -1;
    if (!g_variant_is_of_type(v, G_VARIANT_TYPE_INT32)) {
        logLine(std::string("ratbagd's APIVersion has type ") + g_variant_get_type_string(v)
                + ", not i");
        return -1;
    }
    return g_variant_get_int32(v);
}

void cancelAll()
{
    g_cancellable_cancel(quitting());
}

std::vector<std::string> devicePaths(GDBusConnection* connection)
{
    Batch batch(connection);
    const int all = batch.getAll(kManagerPath, kManagerInterface);
    batch.run();
    if (!batch.ok(all))
        return {};
    return Properties(batch.value(all), kManagerPath).paths("Devices");
}

// ---- a batch of calls ------------------------------------------------------

Batch::Batch(GDBusConnection* connection)
    : m_connection(connection)
{
}

Batch::~Batch()
{
    for (Call& c : m_calls) {
        if (c.parameters)
            g_variant_unref(c.parameters);
        if (c.reply)
            g_variant_unref(c.reply);
        if (c.value)
            g_variant_unref(c.value);
    }
}

int Batch::call(const std::string& path, const char* interface, const char* method,
                GVariant* parameters, const GVariantType* replyType)
{
    Call c;
    c.path = path;
    c.interface = interface;
    c.method = method;
    c.parameters = parameters ? g_variant_ref_sink(parameters) : nullptr;
    c.replyType = replyType;
    m_calls.push_back(std::move(c));
    return int(m_calls.size()) - 1;
}

int Batch::getAll(const std::string& path, const char* interface)
{
    const int i = call(path, "org.freedesktop.DBus.Properties", "GetAll",
                       g_variant_new("(s)", interface), G_VARIANT_TYPE("(a{sv})"));
    m_calls[size_t(i)].detail = interface;
    return i;
}

int Batch::get(const std::string& path, const char* interface, const char* property)
{
    const int i = call(path, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", interface, property), G_VARIANT_TYPE("(v)"));
    m_calls[size_t(i)].detail = property;
    return i;
}

int Batch::set(const std::string& path, const char* interface, const char* property,
               GVariant* value)
{
    const int i = call(path, "org.freedesktop.DBus.Properties", "Set",
                       g_variant_new("(ssv)", interface, property, value), nullptr);
    m_calls[size_t(i)].detail = property;
    return i;
}

std::string Batch::what(int index) const
{
    const Call& c = m_calls[size_t(index)];
    const std::string name =
        c.detail.empty() ? c.interface + "." + c.method : c.method + " " + c.detail;
    return name + " on " + c.path;
}

GVariant* Batch::value(int index) const
{
    return m_calls[size_t(index)].value;
}

void Batch::onReply(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* slot = static_cast<std::pair<Batch*, size_t>*>(data);
    Batch* batch = slot->first;
    Call& c = batch->m_calls[slot->second];
    GError* error = nullptr;
    c.reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // What a caller reads: the reply's first child, out of its "v" for a Get.
    if (c.reply && g_variant_n_children(c.reply) > 0) {
        c.value = g_variant_get_child_value(c.reply, 0);
        if (g_variant_is_of_type(c.value, G_VARIANT_TYPE_VARIANT)) {
            GVariant* inner = g_variant_get_variant(c.value);
            g_variant_unref(c.value);
            c.value = inner;
        }
    }
    if (error) {
        c.error = error->message;
        logLine(batch->what(int(slot->second)) + " failed: " + c.error);
        g_error_free(error);
    }
    --batch->m_pending;
    delete slot;
}

void Batch::run(int timeoutMs)
{
    // The answers arrive on a context of this call's own, so a batch runs
    // the same from the client's thread and from the library's.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    for (size_t i = 0; i < m_calls.size(); ++i) {
        Call& c = m_calls[i];
        if (c.sent)
            continue;
        c.sent = true;
        ++g_calls;
        ++m_pending;
        // The parameters are sunk references; GDBus takes its own.
        g_dbus_connection_call(m_connection, kRatbagName, c.path.c_str(), c.interface.c_str(),
                               c.method.c_str(), c.parameters, c.replyType, G_DBUS_CALL_FLAGS_NONE,
                               timeoutMs, quitting(), &Batch::onReply,
                               new std::pair<Batch*, size_t>(this, i));
    }
    while (m_pending > 0)
        g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

// ---- properties with their types -------------------------------------------

Properties::Properties(GVariant* all, std::string path)
    : m_all(all)
    , m_path(std::move(path))
{
}

bool Properties::has(const char* name) const
{
    GVariant* v = raw(name);
    if (v)
        g_variant_unref(v);
    return v != nullptr;
}

GVariant* Properties::raw(const char* name) const
{
    if (!m_all || !g_variant_is_of_type(m_all, G_VARIANT_TYPE("a{sv}")))
        return nullptr;
    return g_variant_lookup_value(m_all, name, nullptr);
}

GVariant* Properties::typed(const char* name, const GVariantType* type) const
{
    GVariant* v = raw(name);
    if (v && !g_variant_is_of_type(v, type)) {
        logLine("ratbagd's " + m_path + " " + name + " has type " + g_variant_get_type_string(v)
                + ", not " + g_variant_type_peek_string(type) + ": left out");
        g_variant_unref(v);
        return nullptr;
    }
    return v;
}

std::string Properties::text(const char* name) const
{
    std::string s;
    if (GVariant* v = typed(name, G_VARIANT_TYPE_STRING)) {
        gsize length = 0;
        const gchar* chars = g_variant_get_string(v, &length);
        if (length > kMaxTextBytes) {
            logLine("ratbagd's " + m_path + " " + name + " is " + std::to_string(length)
                    + " bytes long: cut to " + std::to_string(kMaxTextBytes));
            length = kMaxTextBytes;
        }
        s.assign(chars, length);
        g_variant_unref(v);
    }
    return s;
}

bool Properties::boolean(const char* name, bool fallback) const
{
    bool b = fallback;
    if (GVariant* v = typed(name, G_VARIANT_TYPE_BOOLEAN)) {
        b = g_variant_get_boolean(v);
        g_variant_unref(v);
    }
    return b;
}

uint32_t Properties::number(const char* name) const
{
    uint32_t u = 0;
    if (GVariant* v = typed(name, G_VARIANT_TYPE_UINT32)) {
        u = g_variant_get_uint32(v);
        g_variant_unref(v);
    }
    return u;
}

std::vector<uint32_t> Properties::numbers(const char* name) const
{
    std::vector<uint32_t> list;
    if (GVariant* v = typed(name, G_VARIANT_TYPE("au"))) {
        gsize n = 0;
        const auto* items = static_cast<const guint32*>(g_variant_get_fixed_array(v, &n, 4));
        if (n > kMaxNumbers) {
            logLine("ratbagd's " + m_path + " " + name + " holds " + std::to_string(n)
                    + " numbers: the first " + std::to_string(kMaxNumbers) + " are kept");
            n = kMaxNumbers;
        }
        list.assign(items, items + n);
        g_variant_unref(v);
    }
    return list;
}

std::vector<std::string> Properties::paths(const char* name) const
{
    std::vector<std::string> paths;
    if (GVariant* v = typed(name, G_VARIANT_TYPE_OBJECT_PATH_ARRAY)) {
        GVariantIter it;
        g_variant_iter_init(&it, v);
        const gchar* path = nullptr;
        while (g_variant_iter_next(&it, "&o", &path)) {
            if (paths.size() == kMaxPaths) {
                logLine("ratbagd's " + m_path + " " + name + " holds more than "
                        + std::to_string(kMaxPaths) + " objects: the first are kept");
                break;
            }
            paths.push_back(path);
        }
        g_variant_unref(v);
    }
    return paths;
}

// ---- values of their own shape ---------------------------------------------

bool resolutionValue(GVariant* value, uint32_t* x, uint32_t* y, bool* separate)
{
    if (!value)
        return false;
    GVariant* inner = g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)
                          ? g_variant_get_variant(value)
                          : g_variant_ref(value);
    bool ok = true;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
        *x = *y = g_variant_get_uint32(inner);
        *separate = false;
    } else if (g_variant_is_of_type(inner, G_VARIANT_TYPE("(uu)"))) {
        g_variant_get(inner, "(uu)", x, y);
        *separate = true;
    } else {
        ok = false;
    }
    g_variant_unref(inner);
    return ok;
}

bool readMapping(GVariant* value, ButtonMapping* mapping)
{
    if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE("(uv)")))
        return false;
    ButtonMapping m;
    GVariant* payload = nullptr;
    g_variant_get(value, "(uv)", &m.type, &payload);
    if (g_variant_is_of_type(payload, G_VARIANT_TYPE_UINT32)) {
        m.value = g_variant_get_uint32(payload);
    } else if (g_variant_is_of_type(payload, G_VARIANT_TYPE("a(uu)"))) {
        // A macro longer than any a mouse plays is not one this library
        // can hold: it reads as a function it cannot show.
        if (g_variant_n_children(payload) > kMaxMacroEventsHeld) {
            logLine("a macro of " + std::to_string(g_variant_n_children(payload))
                    + " events from ratbagd: read as unknown");
            m.type = kActionUnknown;
        } else {
            GVariantIter it;
            g_variant_iter_init(&it, payload);
            guint32 type = 0, v = 0;
            while (g_variant_iter_next(&it, "(uu)", &type, &v))
                m.macro.push_back({type, v});
        }
    }
    g_variant_unref(payload);
    *mapping = std::move(m);
    return true;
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
