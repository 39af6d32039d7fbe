#include "ratbag/resolution_unit.h"

#include <algorithm>

namespace hxratbag {
namespace resolution_unit {

Resolution read(const std::string& path, const bus::Properties& all)
{
    Resolution r;
    r.path = path;
    r.active = all.boolean("IsActive");
    r.isDefault = all.boolean("IsDefault");
    r.canDisable = all.has("IsDisabled");
    r.disabled = all.boolean("IsDisabled");
    if (GVariant* value = all.raw("Resolution")) {
        if (!bus::resolutionValue(value, &r.x, &r.y, &r.separateXY))
            logLine("ratbagd's " + path + " Resolution has type " + g_variant_get_type_string(value)
                    + ", not u or (uu): left out");
        g_variant_unref(value);
    }
    r.dpiList = all.numbers("Resolutions");
    std::sort(r.dpiList.begin(), r.dpiList.end());
    return r;
}

bool follow(Resolution& r, const char* property, GVariant* value)
{
    const std::string name = property;
    const Resolution before = r;
    if (name == "Resolution") {
        uint32_t x = 0, y = 0;
        bool separate = false;
        if (bus::resolutionValue(value, &x, &y, &separate)) {
            r.x = x;
            r.y = y;
            r.separateXY = separate;
        }
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
        const bool b = g_variant_get_boolean(value);
        if (name == "IsActive")
            r.active = b;
        else if (name == "IsDefault")
            r.isDefault = b;
        else if (name == "IsDisabled")
            r.disabled = b;
    }
    return r.x != before.x || r.y != before.y || r.active != before.active
           || r.isDefault != before.isDefault || r.disabled != before.disabled;
}

void planValue(const Resolution& r, uint32_t x, uint32_t y, WritePlan& plan)
{
    // The daemon reads the value in the shape it holds: (uu) for a mouse
    // with X and Y apart, u otherwise; any other shape is refused.
    GVariant* value = r.separateXY ? g_variant_new("(uu)", x, y) : g_variant_new_uint32(x);
    plan.set(r.path, kResolutionInterface, "Resolution", g_variant_new_variant(value),
             [x, y, separate = r.separateXY](GVariant* now) {
                 uint32_t nx = 0, ny = 0;
                 bool s = false;
                 return bus::resolutionValue(now, &nx, &ny, &s) && nx == x
                        && (!separate || ny == y);
             });
}

void planDisabled(const Resolution& r, bool disabled, WritePlan& plan)
{
    plan.set(r.path, kResolutionInterface, "IsDisabled", g_variant_new_boolean(disabled),
             [disabled](GVariant* now) {
                 return g_variant_is_of_type(now, G_VARIANT_TYPE_BOOLEAN)
                        && bool(g_variant_get_boolean(now)) == disabled;
             });
}

void planActivate(const Resolution& r, WritePlan& plan)
{
    plan.method(r.path, kResolutionInterface, "SetActive");
    if (!r.isDefault)
        plan.method(r.path, kResolutionInterface, "SetDefault");
    plan.commit = true;
    plan.readBacks.push_back({r.path, kResolutionInterface, "IsActive", [](GVariant* now) {
                                  return g_variant_is_of_type(now, G_VARIANT_TYPE_BOOLEAN)
                                         && g_variant_get_boolean(now);
                              }});
}

}  // namespace resolution_unit
}  // namespace hxratbag
