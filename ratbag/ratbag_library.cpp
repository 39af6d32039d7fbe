#include "ratbag/ratbag_library.h"

#include "mouse/description.h"
#include "ratbag/button_functions.h"
#include "ratbag/change_planner.h"
#include "ratbag/daemon_install.h"
#include "ratbag/device_unit.h"
#include "ratbag/fixed_map.h"
#include "ratbag/mouse_place.h"
#include "ratbag/mouse_view.h"
#include "ratbag/ratbag_bus.h"
#include "sim/list_block.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace hxratbag {
namespace {

constexpr int kSupportedApis[] = {1, 2};
constexpr const char* kDevicePrefix = "/org/freedesktop/ratbag1/device/";
// One change of another program brings several signals: they are told as
// one, this long after the first.
constexpr guint kChangedDelayMs = 40;

bool supportedApi(int api)
{
    return std::find(std::begin(kSupportedApis), std::end(kSupportedApis), api)
           != std::end(kSupportedApis);
}

HostMode& hostMode(HostMouse& host, int mode)
{
    return host.modes[size_t(std::min(std::max(mode, 0), kModeCount - 1))];
}

}  // namespace

std::string hardwareIdOf(const std::string& devicePath)
{
    // The daemon's name of the device ("hidraw3"); anything below or beside
    // the usual place keeps its whole path, so two objects never share one.
    const std::string prefix = kDevicePrefix;
    if (devicePath.size() > prefix.size() && devicePath.compare(0, prefix.size(), prefix) == 0)
        return "RATBAG\\" + devicePath.substr(prefix.size());
    return "RATBAG\\" + devicePath;
}

RatbagLibrary& RatbagLibrary::instance()
{
    static RatbagLibrary library;
    return library;
}

RatbagLibrary::RatbagLibrary()
{
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    // The mice are looked for on the library's thread: the client is not
    // kept waiting (a slow daemon takes seconds), and hears of each mouse
    // found as of any mouse plugged in.
    m_thread = std::thread([this] { run(); });
}

RatbagLibrary::~RatbagLibrary()
{
    m_eventCallback = nullptr;
    // Whatever the daemon is doing (answering slowly, not at all), every
    // call waiting on it ends now.
    bus::cancelAll();
    // Quit from inside the loop: a quit before the thread reached its loop
    // would be lost and the join would wait for ever.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_loop, nullptr);
    g_source_attach(quit, m_context);
    g_source_unref(quit);
    g_main_loop_quit(m_loop);
    if (m_thread.joinable())
        m_thread.join();
    if (m_connection)
        g_object_unref(m_connection);
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void RatbagLibrary::run()
{
    g_main_context_push_thread_default(m_context);
    std::string error;
    m_connection = bus::connect(&error);
    if (!m_connection) {
        logLine("no system bus (" + error + "): no devices");
        loadAll();
    } else {
        g_dbus_connection_signal_subscribe(
            m_connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", kRatbagName, G_DBUS_SIGNAL_FLAGS_NONE, &onNameOwnerChanged,
            this, nullptr);
        g_dbus_connection_signal_subscribe(
            m_connection, kRatbagName, "org.freedesktop.DBus.Properties", "PropertiesChanged",
            nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &onPropertiesChanged, this, nullptr);
        g_dbus_connection_signal_subscribe(m_connection, kRatbagName, kDeviceInterface, "Resync",
                                           nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &onResync,
                                           this, nullptr);
        loadAll();
    }
    // The mice found first arrive as any mouse plugged in later does.
    size_t found = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        found = m_devices.size();
    }
    for (size_t i = 0; i < found; ++i)
        raiseChange(kArrival);
    g_main_loop_run(m_loop);
    g_main_context_pop_thread_default(m_context);
}

void RatbagLibrary::loadAll()
{
    // Asking for the version starts an installed daemon that is not running.
    // The bus knows whether it is installed (it can start it); without a
    // bus, the files a package puts down say so.
    const bool known =
        m_connection && (bus::nameHasOwner(m_connection) || bus::nameActivatable(m_connection));
    const int api = known ? bus::apiVersion(m_connection) : -1;
    std::map<std::string, Entry> devices;
    LibraryState state = kStateReady;
    if (api < 0) {
        state =
            known || (!m_connection && daemonInstalled()) ? kStateNotRunning : kStateNotInstalled;
    } else if (!supportedApi(api)) {
        state = kStateIncompatible;
        logLine("ratbagd speaks D-Bus API version " + std::to_string(api)
                + "; this library speaks versions 1 and 2 only: no devices");
    } else {
        for (const std::string& path : bus::devicePaths(m_connection)) {
            Entry entry;
            if (loadDevice(path, &entry))
                devices[hardwareIdOf(path)] = std::move(entry);
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_api = api;
    m_state = state;
    m_devices = std::move(devices);
}

bool RatbagLibrary::loadDevice(const std::string& path, Entry* entry)
{
    if (!device_unit::read(m_connection, path, &entry->device)) {
        logLine("the mouse " + path + " cannot be read: left out");
        return false;
    }
    // Each mouse its own record; one that has none yet starts from what an
    // older copy kept for its model.
    const std::string folder = hostStoreFolder();
    entry->hostFile = hostMouseFile(folder, entry->device.model, mousePlace(path));
    if (!entry->hostFile.empty() && ::access(entry->hostFile.c_str(), F_OK) != 0)
        entry->host = loadHostMouse(modelFile(folder, entry->device.model));
    else
        entry->host = loadHostMouse(entry->hostFile);
    return true;
}

void RatbagLibrary::raiseChange(uint32_t notification)
{
    for (int i = 0; i < kNotificationsPerChange; ++i)
        if (EventCallback callback = m_eventCallback.load())
            callback(notification);
}

void RatbagLibrary::scheduleChanged()
{
    if (m_changedPending.exchange(true))
        return;
    GSource* source = g_timeout_source_new(kChangedDelayMs);
    g_source_set_callback(
        source,
        [](gpointer self) -> gboolean {
            auto* library = static_cast<RatbagLibrary*>(self);
            library->m_changedPending = false;
            library->raiseChange(kChanged);
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(source, m_context);
    g_source_unref(source);
}

// ---- the bus's signals, on the library's thread ---------------------------

void RatbagLibrary::onNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar*, GVariant* parameters, gpointer self)
{
    auto* library = static_cast<RatbagLibrary*>(self);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)")))
        return;
    const gchar *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    if (!newOwner || !*newOwner) {
        bool had = false;
        // The daemon left the bus: its mice are gone with it.
        {
            std::lock_guard<std::mutex> lock(library->m_lock);
            had = !library->m_devices.empty();
            library->m_devices.clear();
            library->m_state = kStateNotRunning;
        }
        if (had)
            library->raiseChange(kRemoval);
        return;
    }
    library->loadAll();
    bool has = false;
    {
        std::lock_guard<std::mutex> lock(library->m_lock);
        has = !library->m_devices.empty();
    }
    if (has)
        library->raiseChange(kArrival);
}

void RatbagLibrary::onPropertiesChanged(GDBusConnection*, const gchar*, const gchar* path,
                                        const gchar*, const gchar*, GVariant* parameters,
                                        gpointer self)
{
    auto* library = static_cast<RatbagLibrary*>(self);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) {
        logLine(std::string("a PropertiesChanged of ") + path + " has type "
                + g_variant_get_type_string(parameters) + ": left out");
        return;
    }
    const gchar* interface = nullptr;
    GVariant* changed = nullptr;
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
    if (std::strcmp(interface, kManagerInterface) == 0) {
        // The list as the signal carries it, or read again where the signal
        // only says it changed (or carries it in another type).
        GVariant* devices =
            g_variant_lookup_value(changed, "Devices", G_VARIANT_TYPE_OBJECT_PATH_ARRAY);
        std::vector<std::string> paths;
        if (devices) {
            GVariantIter it;
            g_variant_iter_init(&it, devices);
            const gchar* p = nullptr;
            while (g_variant_iter_next(&it, "&o", &p) && paths.size() < bus::kMaxPaths)
                paths.push_back(p);
            g_variant_unref(devices);
        } else {
            paths = bus::devicePaths(library->m_connection);
        }
        library->devicesChanged(paths);
    } else {
        bool outside = false;
        {
            std::lock_guard<std::mutex> lock(library->m_lock);
            for (auto& [id, entry] : library->m_devices)
                if (device_unit::owns(entry.device, path))
                    outside =
                        device_unit::followAll(entry.device, path, interface, changed) || outside;
        }
        // The model already held what the client wrote itself: a change
        // here is another program's (Piper, ratbagctl, the mouse's button).
        if (outside)
            library->scheduleChanged();
    }
    g_variant_unref(changed);
}

void RatbagLibrary::onResync(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                             const gchar*, GVariant*, gpointer self)
{
    // A write the mouse did not take: the daemon holds the mouse's values
    // again; the model follows, and the client reads them.
    auto* library = static_cast<RatbagLibrary*>(self);
    Entry fresh;
    if (!library->loadDevice(path, &fresh))
        return;
    {
        std::lock_guard<std::mutex> lock(library->m_lock);
        const auto it = library->m_devices.find(hardwareIdOf(path));
        if (it == library->m_devices.end())
            return;
        it->second.device = fresh.device;
        it->second.dpiRead = it->second.buttonsRead = false;
        it->second.refusal = kRefusedNotTaken;
    }
    // With the signals of the values put back, one change for the client.
    library->scheduleChanged();
}

void RatbagLibrary::devicesChanged(const std::vector<std::string>& paths)
{
    std::vector<std::string> added, removed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const std::string& p : paths)
            if (!m_devices.count(hardwareIdOf(p)))
                added.push_back(p);
        for (const auto& [id, entry] : m_devices)
            if (std::find(paths.begin(), paths.end(), entry.device.path) == paths.end())
                removed.push_back(id);
        for (const std::string& id : removed)
            m_devices.erase(id);
    }
    std::map<std::string, Entry> arrived;
    for (const std::string& p : added) {
        Entry entry;
        if (loadDevice(p, &entry))
            arrived[hardwareIdOf(p)] = std::move(entry);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& [id, entry] : arrived)
            m_devices[id] = std::move(entry);
    }
    for (size_t i = 0; i < removed.size(); ++i)
        raiseChange(kRemoval);
    for (size_t i = 0; i < arrived.size(); ++i)
        raiseChange(kArrival);
}

// ---- the client's calls ----------------------------------------------------

RatbagLibrary::Entry* RatbagLibrary::find(const std::string& id)
{
    const auto it = m_devices.find(id);
    return it == m_devices.end() ? nullptr : &it->second;
}

int RatbagLibrary::listDevices(const uint32_t* filterWords, uint8_t* block, int size)
{
    if (!block || size < hxsim::kListHeaderSize)
        return kBadSize;
    std::vector<hxsim::DeviceIdentity> identities;
    if (filterWords[0] == kFilterWord0 && filterWords[1] == kFilterWord1) {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& [id, entry] : m_devices) {
            hxsim::DeviceIdentity d;
            d.deviceId = entry.device.name;
            d.version = entry.device.firmware;
            d.hardwareId = id;
            d.devicePath = entry.device.path;
            identities.push_back(d);
        }
    }
    hxsim::writeListBlock(identities, block, size);
    return kOk;
}

int RatbagLibrary::describe(const std::string& id, char* buffer, int size, int* length)
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        mouse::Device view = viewOf(e->device, e->host, m_api);
        view.features.hostStore = !e->hostFile.empty();
        text = mouse::describe(view);
    }
    *length = int(text.size());
    if (int(text.size()) > size)
        return kBadSize;
    std::memcpy(buffer, text.data(), text.size());
    return kOk;
}

int RatbagLibrary::apply(const std::string& id, const std::string& text)
{
    mouse::Change c;
    std::string error;
    if (!mouse::readChange(text, &c, &error)) {
        logLine("a change refused: " + error);
        return refuse(id, kRefusedValue);
    }
    return change(id, c);
}

int RatbagLibrary::change(const std::string& id, const mouse::Change& c)
{
    WritePlan plan;
    Device before;
    std::string devicePath;
    std::map<ButtonKey, ButtonMemory> memory;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        // A macro a button is to play must be one the daemon can take.
        const auto macroOk = [](int slot, int repeat, void* host) {
            Refusal refusal = kRefusedNothing;
            const HostMouse* h = static_cast<const HostMouse*>(host);
            if (!h->macroSlot(slot) || h->macroSlot(slot)[0] != kMacroMagic)
                return kRefusedValue;
            macroEventsFromSlot(h->macroSlot(slot), std::max(repeat, 1), &refusal);
            return refusal;
        };
        e->refusal = mouse::check(viewOf(e->device, e->host, m_api), c, macroOk, &e->host);
        memory = e->host.buttons;
        if (e->refusal == kRefusedNothing)
            e->refusal = planChange(e->device, e->host, m_api, c, &plan, &memory);
        if (e->refusal != kRefusedNothing)
            return kBadValue;
        devicePath = e->device.path;
        if (plan.empty()) {
            if (memory != e->host.buttons) {
                HostMouse kept = e->host;
                kept.buttons = memory;
                if (!saveHostMouse(e->hostFile, kept))
                    return e->refusal = kRefusedHostStore, kBadValue;
                e->host = std::move(kept);
            }
            return kOk;
        }
        before = e->device;
        for (const PlannedCall& call : plan.calls)
            device_unit::expect(e->device, call);
    }
    return carryOut(id, plan, devicePath, memory, before);
}

int RatbagLibrary::carryOut(const std::string& id, const WritePlan& plan,
                            const std::string& devicePath,
                            const std::map<ButtonKey, ButtonMemory>& memory, const Device& before)
{
    std::vector<device_unit::ReadBackValue> readBack;
    const device_unit::Outcome outcome =
        device_unit::carryOut(m_connection, plan, devicePath, &readBack);
    std::lock_guard<std::mutex> lock(m_lock);
    Entry* e = find(id);
    if (e) {
        // What was put into the model before the write holds only if the
        // daemon kept it: otherwise the model is as it was, and then as the
        // daemon read back.
        if ((!outcome.sent || !outcome.taken) && e->device.path == before.path)
            e->device = before;
        for (const device_unit::ReadBackValue& r : readBack)
            device_unit::follow(e->device, r.path, r.interface, r.property.c_str(), r.value);
    }
    device_unit::release(readBack);
    if (!e)
        return kNoSuchDevice;
    // The fixed map's blocks are read again before the next one is written.
    e->dpiRead = e->buttonsRead = false;
    if (!outcome.sent) {
        logLine("a change of " + id + " failed: " + outcome.failed);
        e->refusal = m_state == kStateReady ? kRefusedDaemonError : kRefusedNoDaemon;
        return kBadValue;
    }
    if (!outcome.taken) {
        // ratbagd takes a value it does not offer without a word and keeps
        // the old one: the read-back tells.
        e->refusal = kRefusedNotTaken;
        return kBadValue;
    }
    if (memory != e->host.buttons) {
        HostMouse kept = e->host;
        kept.buttons = memory;
        if (!saveHostMouse(e->hostFile, kept)) {
            e->refusal = kRefusedHostStore;
            return kBadValue;
        }
        e->host = std::move(kept);
    }
    return kOk;
}

int RatbagLibrary::refuse(const std::string& id, Refusal refusal)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (Entry* e = find(id))
        e->refusal = refusal;
    return refusal == kRefusedNoDaemon ? kNoSuchDevice : kBadValue;
}

int RatbagLibrary::readProperty(const std::string& id, uint8_t* buffer, int size, int property)
{
    std::vector<uint8_t> value;
    std::lock_guard<std::mutex> lock(m_lock);
    if (property == kPropLibraryState) {
        // Running, with no mouse it supports, is a state of its own: the
        // page points to the list of mice it does support.
        value = {uint8_t(m_state == kStateReady && m_devices.empty() ? kStateNoMouse : m_state)};
    } else {
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        const int mode = e->device.activeProfile();
        const Profile& profile = e->device.profiles[size_t(mode)];
        switch (property) {
        case kPropFirmwareInfo: {
            const auto info = firmwareInfo(e->device);
            value.assign(info.begin(), info.end());
            break;
        }
        case kPropActiveMode: value = {uint8_t(mode)}; break;
        case kPropDpiStages:
            e->lastDpi = dpiBlock(profile, hostMode(e->host, mode));
            e->dpiRead = true;
            value.assign(e->lastDpi.begin(), e->lastDpi.end());
            break;
        case kPropReportRate: value = {uint8_t(rateCode(profile.reportRate))}; break;
        case kPropLiftOff: value = {hostMode(e->host, mode).lift}; break;
        case kPropButtonMap:
            for (int i = 0; i < kButtonCount; ++i) {
                const auto memory = e->host.buttons.find({uint8_t(mode), uint8_t(i)});
                const mouse::Record record =
                    size_t(i) < profile.buttons.size()
                        ? recordOf(profile.buttons[size_t(i)].mapping,
                                   memory == e->host.buttons.end() ? nullptr : &memory->second,
                                   e->host)
                        : mouse::Record{};
                std::copy(record.begin(), record.end(), e->lastButtons.begin() + i * 4);
            }
            e->buttonsRead = true;
            value.assign(e->lastButtons.begin(), e->lastButtons.end());
            break;
        case kPropCapabilities: {
            const auto caps = capabilities(e->device, m_api >= 2);
            value.assign(caps.begin(), caps.end());
            break;
        }
        case kPropLastRefusal: value = {uint8_t(e->refusal)}; break;
        default: return kNoSuchProperty;
        }
    }
    if (size != int(value.size()))
        return kBadSize;
    std::copy(value.begin(), value.end(), buffer);
    return kOk;
}

int RatbagLibrary::writeProperty(const std::string& id, const uint8_t* data, int size, int property)
{
    if (propertyReadOnly(property))
        return kReadOnly;
    if (!propertySize(property))
        return kNoSuchProperty;
    if (size != propertySize(property))
        return kBadSize;
    mouse::Change c;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        e->refusal = kRefusedNothing;
        const int mode = e->device.activeProfile();
        const Profile& profile = e->device.profiles[size_t(mode)];
        c.profile = mode;
        switch (property) {
        case kPropActiveMode:
            c.profile = data[0];
            c.activate = true;
            break;
        case kPropLiftOff: {
            // Kept on the host: ratbagd has no lift-off distance.
            if (data[0] != 1 && data[0] != 2)
                return e->refusal = kRefusedValue, kBadValue;
            HostMouse kept = e->host;
            hostMode(kept, mode).lift = data[0];
            if (!saveHostMouse(e->hostFile, kept))
                return e->refusal = kRefusedHostStore, kBadValue;
            e->host = std::move(kept);
            return kOk;
        }
        case kPropReportRate:
            if (!rateHz(data[0]))
                return e->refusal = kRefusedValue, kBadValue;
            c.rate = rateHz(data[0]);
            break;
        case kPropDpiStages: {
            Refusal refusal = kRefusedNothing;
            if (!changeFromDpiBlock(profile, m_api >= 2, data,
                                    e->dpiRead ? e->lastDpi.data() : nullptr, &c, &refusal))
                return e->refusal = refusal, kBadValue;
            break;
        }
        default:  // kPropButtonMap
            changeFromButtonBlock(profile, data, e->buttonsRead ? e->lastButtons.data() : nullptr,
                                  &c);
            break;
        }
    }
    int status = change(id, c);
    if (status == kOk) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (Entry* e = find(id)) {
            if (property == kPropDpiStages) {
                // The colours are the host's, kept once the mouse took the rest.
                HostMouse kept = e->host;
                const int mode = e->device.activeProfile();
                for (int i = 0; i < kMaxDpiStages; ++i)
                    std::copy(data + 2 + i * 5 + 2, data + 2 + i * 5 + 5,
                              hostMode(kept, mode).colors[size_t(i)].begin());
                if (kept.modes != e->host.modes && !saveHostMouse(e->hostFile, kept)) {
                    e->refusal = kRefusedHostStore;
                    status = kBadValue;
                } else {
                    e->host = std::move(kept);
                }
                std::copy(data, data + kDpiBlockSize, e->lastDpi.begin());
                e->dpiRead = true;
            } else if (property == kPropButtonMap) {
                std::copy(data, data + kButtonMapSize, e->lastButtons.begin());
                e->buttonsRead = true;
            }
        }
    }
    return status;
}

int RatbagLibrary::read(const std::string& id, uint8_t* buffer, int size, int address)
{
    if (size < 0 || size > kMaxTransfer)
        return kBadSize;
    if (address < 0 || address > kMemorySize - size)
        return kBadAddress;
    std::lock_guard<std::mutex> lock(m_lock);
    Entry* e = find(id);
    if (!e)
        return kNoSuchDevice;
    std::memcpy(buffer, e->host.memory.data() + address, size_t(size));
    return kOk;
}

int RatbagLibrary::write(const std::string& id, const uint8_t* data, int size, int address)
{
    if (size < 0 || size > kMaxTransfer)
        return kBadSize;
    if (address < 0 || address > kMemorySize - size)
        return kBadAddress;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        HostMouse kept = e->host;
        std::memcpy(kept.memory.data() + address, data, size_t(size));
        if (!saveHostMouse(e->hostFile, kept))
            return e->refusal = kRefusedHostStore, kBadValue;
        e->host = std::move(kept);
    }
    if (size == 0 || address + size <= kMacroBase)
        return kOk;
    const int first = std::max(0, (address - kMacroBase) / kMacroSlotSize);
    const int last = (address + size - 1 - kMacroBase) / kMacroSlotSize;
    return replayMacros(id, first, std::min(last, kMacroSlots - 1));
}

int RatbagLibrary::replayMacros(const std::string& id, int first, int last)
{
    WritePlan plan;
    Device before;
    Refusal unplayable = kRefusedNothing;
    std::string devicePath;
    std::map<ButtonKey, ButtonMemory> memory;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        memory = e->host.buttons;
        devicePath = e->device.path;
        // Buttons that play one of the slots keep playing it, with its new
        // events: every profile's, in one commit. A slot cleared for the
        // moment leaves its buttons as they are.
        for (size_t p = 0; p < e->device.profiles.size(); ++p) {
            const Profile& profile = e->device.profiles[p];
            for (size_t b = 0; b < profile.buttons.size(); ++b) {
                const auto it = memory.find({uint8_t(p), uint8_t(b)});
                if (it == memory.end() || it->second.slot < first || it->second.slot > last)
                    continue;
                Refusal refusal = kRefusedNothing;
                const ButtonMapping mapping =
                    mappingFor({kKindMacro, it->second.slot, it->second.repeat, 0},
                               profile.buttons[b].actionTypes, e->host, &refusal);
                // A slot emptied for the moment leaves its buttons as they
                // are; content a button cannot play is said, not passed over.
                const uint8_t* slot = e->host.macroSlot(it->second.slot);
                if (refusal != kRefusedNothing && slot && slot[0] == kMacroMagic)
                    unplayable = refusal;
                if (refusal == kRefusedNothing && mapping != profile.buttons[b].mapping) {
                    mouse::Change one;
                    one.profile = int(p);
                    one.buttons.push_back(
                        {int(b), {kKindMacro, it->second.slot, it->second.repeat, 0}});
                    planChange(e->device, e->host, m_api, one, &plan, &memory);
                }
            }
        }
        if (unplayable != kRefusedNothing)
            e->refusal = unplayable;
        if (plan.empty())
            return unplayable == kRefusedNothing ? kOk : kBadValue;
        before = e->device;
        for (const PlannedCall& call : plan.calls)
            device_unit::expect(e->device, call);
    }
    const int status = carryOut(id, plan, devicePath, memory, before);
    if (status == kOk && unplayable != kRefusedNothing) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (Entry* e = find(id))
            e->refusal = unplayable;
        return kBadValue;
    }
    return status;
}

int RatbagLibrary::notify(const std::string& id, uint32_t value, uint8_t* scratch)
{
    const uint8_t type = uint8_t(value & 0xff), data = uint8_t((value >> 8) & 0xff);
    int status = kOk;
    if (type == 1) {
        mouse::Change c;
        c.profile = data;
        c.activate = true;
        status = change(id, c);
    } else {
        std::lock_guard<std::mutex> lock(m_lock);
        status = find(id) ? kOk : kNoSuchDevice;  // other notices: nothing to tell ratbagd
    }
    if (scratch && status == kOk)
        *scratch = 1;
    return status;
}

}  // namespace hxratbag
