#include "ratbag/device_unit.h"

#include "ratbag/button_unit.h"
#include "ratbag/led_unit.h"
#include "ratbag/profile_unit.h"
#include "ratbag/resolution_unit.h"

#include <cstring>

namespace hxratbag {
namespace device_unit {

bool read(GDBusConnection* connection, const std::string& path, Device* device)
{
    bus::Batch top(connection);
    const int all = top.getAll(path, kDeviceInterface);
    top.run();
    if (!top.ok(all))
        return false;
    const bus::Properties d(top.value(all), path);
    Device read;
    read.path = path;
    read.name = d.text("Name");
    read.model = d.text("Model");
    read.firmware = d.text("FirmwareVersion");
    const std::vector<std::string> profilePaths = d.paths("Profiles");
    if (profilePaths.empty())
        return false;

    // Every profile at once, then every object of every profile at once.
    bus::Batch profiles(connection);
    std::vector<int> profileCalls;
    for (const std::string& p : profilePaths)
        profileCalls.push_back(profiles.getAll(p, kProfileInterface));
    profiles.run();
    std::vector<profile_unit::Children> children(profilePaths.size());
    for (size_t i = 0; i < profilePaths.size(); ++i) {
        if (!profiles.ok(profileCalls[i]))
            return false;
        read.profiles.push_back(profile_unit::read(
            profilePaths[i], bus::Properties(profiles.value(profileCalls[i]), profilePaths[i]),
            &children[i]));
    }
    bus::Batch objects(connection);
    struct Pending
    {
        int call;
        std::string path;
    };
    std::vector<std::vector<Pending>> resolutions(profilePaths.size()),
        buttons(profilePaths.size()), leds(profilePaths.size());
    for (size_t i = 0; i < profilePaths.size(); ++i) {
        for (const std::string& r : children[i].resolutions)
            resolutions[i].push_back({objects.getAll(r, kResolutionInterface), r});
        for (const std::string& b : children[i].buttons)
            buttons[i].push_back({objects.getAll(b, kButtonInterface), b});
        for (const std::string& l : children[i].leds)
            leds[i].push_back({objects.getAll(l, kLedInterface), l});
    }
    objects.run();
    for (size_t i = 0; i < profilePaths.size(); ++i) {
        Profile& p = read.profiles[i];
        for (const Pending& r : resolutions[i]) {
            if (!objects.ok(r.call))
                return false;
            p.resolutions.push_back(
                resolution_unit::read(r.path, bus::Properties(objects.value(r.call), r.path)));
        }
        for (const Pending& b : buttons[i]) {
            if (!objects.ok(b.call))
                return false;
            p.buttons.push_back(
                button_unit::read(b.path, bus::Properties(objects.value(b.call), b.path)));
        }
        for (const Pending& l : leds[i]) {
            if (!objects.ok(l.call))
                return false;
            p.leds.push_back(
                led_unit::read(l.path, bus::Properties(objects.value(l.call), l.path)));
        }
    }
    *device = std::move(read);
    return true;
}

bool follow(Device& device, const std::string& path, const char* interface, const char* property,
            GVariant* value)
{
    for (Profile& p : device.profiles) {
        if (p.path == path && std::strcmp(interface, kProfileInterface) == 0) {
            const bool changed = profile_unit::follow(p, property, value);
            // One profile is active: the others are not.
            if (p.active && std::strcmp(property, "IsActive") == 0)
                for (Profile& other : device.profiles)
                    other.active = &other == &p;
            return changed;
        }
        if (std::strcmp(interface, kResolutionInterface) == 0)
            for (Resolution& r : p.resolutions)
                if (r.path == path)
                    return resolution_unit::follow(r, property, value);
        if (std::strcmp(interface, kButtonInterface) == 0)
            for (Button& b : p.buttons)
                if (b.path == path)
                    return button_unit::follow(b, property, value);
        if (std::strcmp(interface, kLedInterface) == 0)
            for (Led& l : p.leds)
                if (l.path == path)
                    return led_unit::follow(l, property, value);
    }
    return false;
}

bool followAll(Device& device, const std::string& path, const char* interface, GVariant* changed)
{
    if (!changed || !g_variant_is_of_type(changed, G_VARIANT_TYPE("a{sv}")))
        return false;
    bool any = false;
    GVariantIter it;
    g_variant_iter_init(&it, changed);
    const gchar* name = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(&it, "{&sv}", &name, &value)) {
        any = follow(device, path, interface, name, value) || any;
        g_variant_unref(value);
    }
    return any;
}

void expect(Device& device, const PlannedCall& call)
{
    if (call.value) {
        follow(device, call.path, call.interface, call.name.c_str(), call.value);
        return;
    }
    for (Profile& p : device.profiles) {
        if (call.name == "SetActive" && p.path == call.path) {
            for (Profile& other : device.profiles)
                other.active = &other == &p;
            return;
        }
        for (Resolution& r : p.resolutions) {
            if (r.path != call.path)
                continue;
            for (Resolution& other : p.resolutions) {
                if (call.name == "SetActive")
                    other.active = &other == &r;
                else if (call.name == "SetDefault")
                    other.isDefault = &other == &r;
            }
            return;
        }
        for (Button& b : p.buttons)
            if (b.path == call.path && call.name == "Disable")
                b.mapping = ButtonMapping{kActionUnknown, 0, {}};
    }
}

bool owns(const Device& device, const std::string& path)
{
    if (path == device.path)
        return true;
    for (const Profile& p : device.profiles) {
        if (p.path == path)
            return true;
        for (const Resolution& r : p.resolutions)
            if (r.path == path)
                return true;
        for (const Button& b : p.buttons)
            if (b.path == path)
                return true;
        for (const Led& l : p.leds)
            if (l.path == path)
                return true;
    }
    return false;
}

Outcome carryOut(GDBusConnection* connection, const WritePlan& plan, const std::string& devicePath,
                 std::vector<ReadBackValue>* readBack)
{
    Outcome outcome;
    bus::Batch batch(connection);
    std::vector<int> calls;
    for (const PlannedCall& c : plan.calls)
        calls.push_back(c.value
                            ? batch.set(c.path, c.interface, c.name.c_str(), c.value)
                            : batch.call(c.path, c.interface, c.name.c_str(), nullptr, nullptr));
    if (plan.commit)
        calls.push_back(batch.call(devicePath, kDeviceInterface, "Commit", nullptr, nullptr));
    std::vector<int> reads;
    for (const ReadBack& r : plan.readBacks)
        reads.push_back(batch.get(r.path, r.interface, r.property.c_str()));
    // The daemon takes a connection's calls in order: the read-back sees
    // what the calls and the commit left, and all of it is one round trip.
    batch.run();
    for (int c : calls)
        if (!batch.ok(c) && outcome.sent) {
            outcome.sent = false;
            outcome.failed = batch.what(c) + ": " + batch.error(c);
        }
    for (size_t i = 0; i < reads.size(); ++i) {
        GVariant* value = batch.value(reads[i]);
        if (!value || !plan.readBacks[i].holds(value))
            outcome.taken = false;
        if (value)
            readBack->push_back({plan.readBacks[i].path, plan.readBacks[i].interface,
                                 plan.readBacks[i].property, g_variant_ref(value)});
    }
    outcome.taken = outcome.taken && outcome.sent;
    return outcome;
}

void release(std::vector<ReadBackValue>& readBack)
{
    for (ReadBackValue& r : readBack)
        g_variant_unref(r.value);
    readBack.clear();
}

}  // namespace device_unit
}  // namespace hxratbag
