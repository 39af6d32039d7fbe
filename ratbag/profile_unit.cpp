#include "ratbag/profile_unit.h"

#include <algorithm>

namespace hxratbag {
namespace profile_unit {

Profile read(const std::string& path, const bus::Properties& all, Children* children)
{
    Profile p;
    p.path = path;
    p.name = all.text("Name");
    p.enabled = all.boolean("Enabled", true);
    p.active = all.boolean("IsActive");
    p.capabilities = all.numbers("Capabilities");
    p.reportRate = all.number("ReportRate");
    p.reportRates = all.numbers("ReportRates");
    std::sort(p.reportRates.begin(), p.reportRates.end());
    children->resolutions = all.paths("Resolutions");
    children->buttons = all.paths("Buttons");
    children->leds = all.paths("Leds");
    return p;
}

bool follow(Profile& p, const char* property, GVariant* value)
{
    const std::string name = property;
    if (name == "Name" && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        const std::string now = g_variant_get_string(value, nullptr);
        const bool changed = now != p.name;
        p.name = now;
        return changed;
    }
    if (name == "ReportRate" && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        const uint32_t now = g_variant_get_uint32(value);
        const bool changed = now != p.reportRate;
        p.reportRate = now;
        return changed;
    }
    if ((name == "IsActive" || name == "Enabled")
        && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
        bool& field = name == "IsActive" ? p.active : p.enabled;
        const bool now = g_variant_get_boolean(value);
        const bool changed = now != field;
        field = now;
        return changed;
    }
    return false;
}

void planActivate(const Profile& p, WritePlan& plan)
{
    plan.method(p.path, kProfileInterface, "SetActive");
    plan.readBacks.push_back({p.path, kProfileInterface, "IsActive", [](GVariant* now) {
                                  return g_variant_is_of_type(now, G_VARIANT_TYPE_BOOLEAN)
                                         && g_variant_get_boolean(now);
                              }});
}

void planName(const Profile& p, const std::string& name, WritePlan& plan)
{
    plan.set(p.path, kProfileInterface, "Name", g_variant_new_string(name.c_str()),
             [name](GVariant* now) {
                 return g_variant_is_of_type(now, G_VARIANT_TYPE_STRING)
                        && name == g_variant_get_string(now, nullptr);
             });
}

void planEnabled(const Profile& p, bool enabled, WritePlan& plan)
{
    plan.set(p.path, kProfileInterface, "Enabled", g_variant_new_boolean(enabled),
             [enabled](GVariant* now) {
                 return g_variant_is_of_type(now, G_VARIANT_TYPE_BOOLEAN)
                        && bool(g_variant_get_boolean(now)) == enabled;
             });
}

void planRate(const Profile& p, uint32_t hz, WritePlan& plan)
{
    plan.set(p.path, kProfileInterface, "ReportRate", g_variant_new_uint32(hz),
             [hz](GVariant* now) {
                 return g_variant_is_of_type(now, G_VARIANT_TYPE_UINT32)
                        && g_variant_get_uint32(now) == hz;
             });
}

}  // namespace profile_unit
}  // namespace hxratbag
