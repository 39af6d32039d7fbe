#pragma once
// What one write asks of the daemon, planned by the units of the objects it
// touches: the calls in order, whether the device commits after them, and
// what is read back to learn whether the mouse kept it. The library sends
// the whole plan as one batch (device_unit.h).

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

namespace hxratbag {

struct PlannedCall
{
    std::string path;
    const char* interface = nullptr;
    std::string name;           // the property set, or the method called
    GVariant* value = nullptr;  // a property's value (sunk); null for a method

    PlannedCall(std::string p, const char* i, std::string n, GVariant* v)
        : path(std::move(p))
        , interface(i)
        , name(std::move(n))
        , value(v ? g_variant_ref_sink(v) : nullptr)
    {
    }
    PlannedCall(const PlannedCall& o)
        : path(o.path)
        , interface(o.interface)
        , name(o.name)
        , value(o.value ? g_variant_ref(o.value) : nullptr)
    {
    }
    PlannedCall& operator=(const PlannedCall&) = delete;
    ~PlannedCall()
    {
        if (value)
            g_variant_unref(value);
    }
};

struct ReadBack
{
    std::string path;
    const char* interface = nullptr;
    std::string property;
    // Whether the value read back is what was asked for.
    std::function<bool(GVariant* value)> holds;
};

struct WritePlan
{
    std::vector<PlannedCall> calls;
    bool commit = false;
    std::vector<ReadBack> readBacks;

    bool empty() const { return calls.empty(); }
    void set(const std::string& path, const char* interface, const char* property, GVariant* value,
             std::function<bool(GVariant*)> holds)
    {
        calls.emplace_back(path, interface, property, value);
        readBacks.push_back({path, interface, property, std::move(holds)});
        commit = true;
    }
    void method(const std::string& path, const char* interface, const char* name)
    {
        calls.emplace_back(path, interface, name, nullptr);
    }
};

}  // namespace hxratbag
