#include "ratbag/ratbag_library.h"

#include "ratbag/ratbag_bus.h"
#include "sim/list_block.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace hxratbag {
namespace {

constexpr int kSupportedApis[] = {1, 2};
constexpr auto kStartWait = std::chrono::seconds(6);

bool supportedApi(int api)
{
    return std::find(std::begin(kSupportedApis), std::end(kSupportedApis), api)
           != std::end(kSupportedApis);
}

void logLine(const std::string& text)
{
    std::fprintf(stderr, "libhx-ratbag: %s\n", text.c_str());
}

}  // namespace

std::string hardwareIdOf(const std::string& devicePath)
{
    const size_t slash = devicePath.rfind('/');
    return "RATBAG\\" + (slash == std::string::npos ? devicePath : devicePath.substr(slash + 1));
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
    m_thread = std::thread([this] { run(); });
    // The first answer the client gets already knows the mice.
    std::unique_lock<std::mutex> lock(m_readyLock);
    m_readyChanged.wait_for(lock, kStartWait, [this] { return m_ready; });
}

RatbagLibrary::~RatbagLibrary()
{
    m_eventCallback = nullptr;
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
    {
        std::lock_guard<std::mutex> lock(m_readyLock);
        m_ready = true;
    }
    m_readyChanged.notify_all();
    g_main_loop_run(m_loop);
    g_main_context_pop_thread_default(m_context);
}

void RatbagLibrary::loadAll()
{
    // Asking for the version starts an installed daemon that is not running.
    const bool reachable = bus::nameHasOwner(m_connection) || bus::nameActivatable(m_connection);
    const int api = reachable ? bus::apiVersion(m_connection) : -1;
    std::map<std::string, Entry> devices;
    LibraryState state = kStateReady;
    if (api < 0) {
        state = kStateNoDaemon;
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
    if (!bus::readDevice(m_connection, path, &entry->device))
        return false;
    entry->hostFile = hostMouseFile(entry->device.model);
    entry->host = loadHostMouse(entry->hostFile);
    return true;
}

void RatbagLibrary::raiseChange(uint32_t notification)
{
    for (int i = 0; i < kNotificationsPerChange; ++i)
        if (EventCallback callback = m_eventCallback.load())
            callback(notification);
}

// ---- the bus's signals, on the library's thread ---------------------------

void RatbagLibrary::onNameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar*, GVariant* parameters, gpointer self)
{
    auto* library = static_cast<RatbagLibrary*>(self);
    const gchar *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    if (!newOwner || !*newOwner) {
        bool had = false;
        // The daemon left the bus: its mice are gone with it.
        {
            std::lock_guard<std::mutex> lock(library->m_lock);
            had = !library->m_devices.empty();
            library->m_devices.clear();
            library->m_state = kStateNoDaemon;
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
    const gchar* interface = nullptr;
    GVariant* changed = nullptr;
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
    if (std::strcmp(interface, kManagerInterface) == 0) {
        GVariant* devices = g_variant_lookup_value(changed, "Devices", G_VARIANT_TYPE("ao"));
        if (devices) {
            std::vector<std::string> paths;
            GVariantIter it;
            g_variant_iter_init(&it, devices);
            const gchar* p = nullptr;
            while (g_variant_iter_next(&it, "&o", &p))
                paths.push_back(p);
            g_variant_unref(devices);
            library->devicesChanged(paths);
        }
    } else {
        library->applyChange(path, interface, changed);
    }
    g_variant_unref(changed);
}

void RatbagLibrary::onResync(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                             const gchar*, GVariant*, gpointer self)
{
    // A write the mouse did not take: the daemon holds the mouse's values
    // again; the model follows, and the client re-reads.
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
    library->raiseChange(kArrival);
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

void RatbagLibrary::applyChange(const std::string& path, const char* interface, GVariant* changed)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& [id, entry] : m_devices) {
        for (Profile& profile : entry.device.profiles) {
            if (profile.path == path && std::strcmp(interface, kProfileInterface) == 0) {
                gboolean active = FALSE;
                if (g_variant_lookup(changed, "IsActive", "b", &active)) {
                    profile.active = active;
                    // One profile is active: the others are not.
                    if (active)
                        for (Profile& other : entry.device.profiles)
                            other.active = &other == &profile;
                }
                guint32 rate = 0;
                if (g_variant_lookup(changed, "ReportRate", "u", &rate))
                    profile.reportRate = rate;
                return;
            }
            for (Resolution& r : profile.resolutions) {
                if (r.path != path)
                    continue;
                if (GVariant* v = g_variant_lookup_value(changed, "Resolution", nullptr)) {
                    r.dpi = bus::resolutionValue(v);
                    g_variant_unref(v);
                }
                gboolean b = FALSE;
                if (g_variant_lookup(changed, "IsActive", "b", &b))
                    r.active = b;
                if (g_variant_lookup(changed, "IsDefault", "b", &b))
                    r.isDefault = b;
                if (g_variant_lookup(changed, "IsDisabled", "b", &b))
                    r.disabled = b;
                return;
            }
            for (Button& b : profile.buttons) {
                if (b.path != path)
                    continue;
                if (GVariant* v =
                        g_variant_lookup_value(changed, "Mapping", G_VARIANT_TYPE("(uv)"))) {
                    b.mapping = bus::readMapping(v);
                    g_variant_unref(v);
                }
                return;
            }
        }
    }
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

int RatbagLibrary::readProperty(const std::string& id, uint8_t* buffer, int size, int property)
{
    std::vector<uint8_t> value;
    std::lock_guard<std::mutex> lock(m_lock);
    if (property == kPropLibraryState) {
        value = {uint8_t(m_state)};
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
            e->lastDpi = dpiBlock(profile, e->host.modes[size_t(std::min(mode, kModeCount - 1))]);
            e->dpiRead = true;
            value.assign(e->lastDpi.begin(), e->lastDpi.end());
            break;
        case kPropReportRate: value = {uint8_t(rateCode(profile.reportRate))}; break;
        case kPropLiftOff:
            value = {e->host.modes[size_t(std::min(mode, kModeCount - 1))].lift};
            break;
        case kPropButtonMap:
            for (int i = 0; i < kButtonMapSize / 4; ++i) {
                const auto record = size_t(i) < profile.buttons.size()
                                        ? hxButton(profile.buttons[size_t(i)].mapping, e->host)
                                        : std::array<uint8_t, 4>{};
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

int RatbagLibrary::refuse(const std::string& id, Refusal refusal)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (Entry* e = find(id))
        e->refusal = refusal;
    return refusal == kRefusedNoDaemon ? kNoSuchDevice : kBadValue;
}

int RatbagLibrary::writeProperty(const std::string& id, const uint8_t* data, int size, int property)
{
    int expected = 0;
    switch (property) {
    case kPropActiveMode:
    case kPropReportRate:
    case kPropLiftOff: expected = 1; break;
    case kPropDpiStages: expected = kDpiBlockSize; break;
    case kPropButtonMap: expected = kButtonMapSize; break;
    case kPropFirmwareInfo:
    case kPropCapabilities:
    case kPropLastRefusal:
    case kPropLibraryState: return kReadOnly;
    default: return kNoSuchProperty;
    }
    if (size != expected)
        return kBadSize;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        e->refusal = kRefusedNothing;
        if (property == kPropLiftOff) {
            // Kept on the host: ratbagd has no lift-off distance.
            if (data[0] != 1 && data[0] != 2)
                return e->refusal = kRefusedValue, kBadValue;
            e->host.modes[size_t(std::min(e->device.activeProfile(), kModeCount - 1))].lift =
                data[0];
            return saveHostMouse(e->hostFile, e->host) ? kOk : kBadValue;
        }
    }
    switch (property) {
    case kPropActiveMode: return writeMode(id, data[0]);
    case kPropDpiStages: return writeDpi(id, data);
    case kPropReportRate: return writeRate(id, data[0]);
    default: return writeButtons(id, data);
    }
}

int RatbagLibrary::writeMode(const std::string& id, int mode)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        if (mode < 0 || size_t(mode) >= e->device.profiles.size())
            return e->refusal = kRefusedNotAvailable, kBadValue;
        if (e->device.profiles[size_t(mode)].active)
            return kOk;
        path = e->device.profiles[size_t(mode)].path;
    }
    // A profile switch is the mouse's own: one call, nothing to commit.
    if (!bus::callMethod(m_connection, path, kProfileInterface, "SetActive"))
        return refuse(id, kRefusedNoDaemon);
    std::lock_guard<std::mutex> lock(m_lock);
    if (Entry* e = find(id)) {
        for (size_t i = 0; i < e->device.profiles.size(); ++i)
            e->device.profiles[i].active = int(i) == mode;
        e->dpiRead = e->buttonsRead = false;
    }
    return kOk;
}

int RatbagLibrary::writeDpi(const std::string& id, const uint8_t* block)
{
    Profile profile;
    std::string devicePath;
    DpiPlan plan;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        const int mode = e->device.activeProfile();
        profile = e->device.profiles[size_t(mode)];
        devicePath = e->device.path;
        plan = planDpi(profile, m_api >= 2, block, e->dpiRead ? e->lastDpi.data() : nullptr);
        if (plan.refusal != kRefusedNothing)
            return e->refusal = plan.refusal, kBadValue;
        // The colours are the host's.
        HostMode& host = e->host.modes[size_t(std::min(mode, kModeCount - 1))];
        bool coloursChanged = false;
        for (int i = 0; i < kMaxDpiStages; ++i)
            for (int c = 0; c < 3; ++c) {
                const uint8_t v = block[2 + i * 5 + 2 + c];
                coloursChanged = coloursChanged || host.colors[size_t(i)][size_t(c)] != v;
                host.colors[size_t(i)][size_t(c)] = v;
            }
        if (coloursChanged)
            saveHostMouse(e->hostFile, e->host);
        std::copy(block, block + kDpiBlockSize, e->lastDpi.begin());
        e->dpiRead = true;
    }
    const bool anything = !plan.dpis.empty() || !plan.disabled.empty() || plan.activate >= 0;
    if (!anything)
        return kOk;
    bool sent = true;
    for (const auto& [index, dpi] : plan.dpis)
        sent = sent
               && bus::setProperty(m_connection, profile.resolutions[size_t(index)].path,
                                   kResolutionInterface, "Resolution",
                                   g_variant_new_variant(g_variant_new_uint32(dpi)));
    for (const auto& [index, disabled] : plan.disabled)
        sent = sent
               && bus::setProperty(m_connection, profile.resolutions[size_t(index)].path,
                                   kResolutionInterface, "IsDisabled",
                                   g_variant_new_boolean(disabled));
    // The stage the user makes active is also the one the mouse starts in.
    if (plan.activate >= 0) {
        const Resolution& r = profile.resolutions[size_t(plan.activate)];
        sent = sent && bus::callMethod(m_connection, r.path, kResolutionInterface, "SetActive");
        if (!r.isDefault)
            sent =
                sent && bus::callMethod(m_connection, r.path, kResolutionInterface, "SetDefault");
    }
    sent = sent && bus::callMethod(m_connection, devicePath, kDeviceInterface, "Commit");
    if (!sent)
        return refuse(id, kRefusedNoDaemon);
    // ratbagd takes a value it does not offer without a word and keeps the
    // old one: what it holds now is read back.
    bool taken = true;
    std::vector<std::pair<int, uint32_t>> held;
    for (const auto& [index, dpi] : plan.dpis) {
        GVariant* v = bus::getProperty(m_connection, profile.resolutions[size_t(index)].path,
                                       kResolutionInterface, "Resolution");
        const uint32_t now = v ? bus::resolutionValue(v) : 0;
        if (v)
            g_variant_unref(v);
        held.push_back({index, now});
        taken = taken && now == dpi;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    Entry* e = find(id);
    if (!e)
        return kNoSuchDevice;
    for (Profile& p : e->device.profiles) {
        if (p.path != profile.path)
            continue;
        for (const auto& [index, now] : held)
            p.resolutions[size_t(index)].dpi = now;
        for (const auto& [index, disabled] : plan.disabled)
            p.resolutions[size_t(index)].disabled = disabled;
        if (plan.activate >= 0)
            for (size_t i = 0; i < p.resolutions.size(); ++i)
                p.resolutions[i].active = p.resolutions[i].isDefault = int(i) == plan.activate;
    }
    if (!taken) {
        e->dpiRead = false;
        return e->refusal = kRefusedNotTaken, kBadValue;
    }
    return kOk;
}

int RatbagLibrary::writeRate(const std::string& id, int code)
{
    std::string profilePath, devicePath;
    const uint32_t hz = rateHz(code);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        const Profile& profile = e->device.profiles[size_t(e->device.activeProfile())];
        // ratbagd takes any rate; the mouse refuses one it does not have
        // only later, when the change is written.
        if (!hz
            || std::find(profile.reportRates.begin(), profile.reportRates.end(), hz)
                   == profile.reportRates.end())
            return e->refusal = kRefusedValue, kBadValue;
        if (profile.reportRate == hz)
            return kOk;
        profilePath = profile.path;
        devicePath = e->device.path;
    }
    if (!bus::setProperty(m_connection, profilePath, kProfileInterface, "ReportRate",
                          g_variant_new_uint32(hz))
        || !bus::callMethod(m_connection, devicePath, kDeviceInterface, "Commit"))
        return refuse(id, kRefusedNoDaemon);
    GVariant* v = bus::getProperty(m_connection, profilePath, kProfileInterface, "ReportRate");
    const uint32_t now =
        v && g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(v) : 0;
    if (v)
        g_variant_unref(v);
    std::lock_guard<std::mutex> lock(m_lock);
    Entry* e = find(id);
    if (!e)
        return kNoSuchDevice;
    for (Profile& p : e->device.profiles)
        if (p.path == profilePath)
            p.reportRate = now;
    if (now != hz)
        return e->refusal = kRefusedNotTaken, kBadValue;
    return kOk;
}

int RatbagLibrary::writeButtons(const std::string& id, const uint8_t* records)
{
    std::vector<std::pair<std::string, ButtonMapping>> changes;
    std::string devicePath;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        const Profile& profile = e->device.profiles[size_t(e->device.activeProfile())];
        devicePath = e->device.path;
        // Records past the mouse's buttons have no button to go to.
        const size_t count = std::min<size_t>(profile.buttons.size(), kButtonMapSize / 4);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* record = records + i * 4;
            if (e->buttonsRead && std::equal(record, record + 4, e->lastButtons.begin() + i * 4))
                continue;  // the client did not change it
            Refusal refusal = kRefusedNothing;
            const ButtonMapping mapping =
                ratbagMapping(record, profile.buttons[i].actionTypes, e->host, &refusal);
            if (refusal != kRefusedNothing)
                return e->refusal = refusal, kBadValue;
            if (mapping != profile.buttons[i].mapping)
                changes.push_back({profile.buttons[i].path, mapping});
        }
        std::copy(records, records + kButtonMapSize, e->lastButtons.begin());
        e->buttonsRead = true;
    }
    if (changes.empty())
        return kOk;
    if (!applyMappings(changes, devicePath))
        return refuse(id, kRefusedNotTaken);
    return kOk;
}

bool RatbagLibrary::applyMappings(const std::vector<std::pair<std::string, ButtonMapping>>& changes,
                                  const std::string& devicePath)
{
    int api = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        api = m_api;
    }
    bool sent = true;
    for (const auto& [path, mapping] : changes) {
        // On API 1 a mapping of type "none" brings the daemon down: a button
        // is disabled with its own method there.
        if (mapping.type == kActionNone && api < 2)
            sent = sent && bus::callMethod(m_connection, path, kButtonInterface, "Disable");
        else
            sent = sent
                   && bus::setProperty(m_connection, path, kButtonInterface, "Mapping",
                                       bus::mappingVariant(mapping));
    }
    sent = sent && bus::callMethod(m_connection, devicePath, kDeviceInterface, "Commit");
    bool taken = sent;
    std::vector<std::pair<std::string, ButtonMapping>> held;
    for (const auto& [path, mapping] : changes) {
        GVariant* v = bus::getProperty(m_connection, path, kButtonInterface, "Mapping");
        ButtonMapping now;
        if (v) {
            now = bus::readMapping(v);
            g_variant_unref(v);
        }
        held.push_back({path, now});
        taken = taken && now == mapping;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& [id, entry] : m_devices) {
        if (entry.device.path != devicePath)
            continue;
        for (Profile& p : entry.device.profiles)
            for (Button& b : p.buttons)
                for (const auto& [path, now] : held)
                    if (b.path == path)
                        b.mapping = now;
        if (!taken)
            entry.buttonsRead = false;
    }
    return taken;
}

int RatbagLibrary::read(const std::string& id, uint8_t* buffer, int size, int address)
{
    if (size < 0 || size > 2048)
        return kBadSize;
    if (address < 0 || address + size > kMemorySize)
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
    if (size < 0 || size > 2048)
        return kBadSize;
    if (address < 0 || address + size > kMemorySize)
        return kBadAddress;
    std::vector<std::pair<std::string, ButtonMapping>> changes;
    std::string devicePath;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Entry* e = find(id);
        if (!e)
            return kNoSuchDevice;
        // Buttons that play a macro of the slots written keep playing it:
        // they are found before the slot changes, and given the new macro.
        std::vector<std::pair<const Button*, std::array<uint8_t, 4>>> playing;
        for (const Profile& p : e->device.profiles)
            for (const Button& b : p.buttons) {
                const auto record = hxButton(b.mapping, e->host);
                const int slotStart = kMacroBase + record[1] * kMacroSlotSize;
                if (record[0] == 5 && slotStart < address + size
                    && slotStart + kMacroSlotSize > address)
                    playing.push_back({&b, record});
            }
        std::memcpy(e->host.memory.data() + address, data, size_t(size));
        if (!saveHostMouse(e->hostFile, e->host))
            return kBadValue;
        for (const auto& [button, record] : playing) {
            Refusal refusal = kRefusedNothing;
            const ButtonMapping mapping =
                ratbagMapping(record.data(), button->actionTypes, e->host, &refusal);
            if (refusal == kRefusedNothing && mapping != button->mapping)
                changes.push_back({button->path, mapping});
        }
        devicePath = e->device.path;
    }
    if (!changes.empty() && !applyMappings(changes, devicePath))
        return refuse(id, kRefusedNotTaken);
    return kOk;
}

int RatbagLibrary::notify(const std::string& id, uint32_t value, uint8_t* scratch)
{
    const uint8_t type = uint8_t(value & 0xff), data = uint8_t((value >> 8) & 0xff);
    int status = kOk;
    if (type == 1)
        status = writeMode(id, data);
    else {
        std::lock_guard<std::mutex> lock(m_lock);
        status = find(id) ? kOk : kNoSuchDevice;  // other notices: nothing to tell ratbagd
    }
    if (scratch && status == kOk)
        *scratch = 1;
    return status;
}

}  // namespace hxratbag
