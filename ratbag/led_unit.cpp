#include "ratbag/led_unit.h"

#include <algorithm>

namespace hxratbag {
namespace led_unit {
namespace {

bool readColor(GVariant* value, std::array<uint32_t, 3>* color)
{
    if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE("(uuu)")))
        return false;
    g_variant_get(value, "(uuu)", &(*color)[0], &(*color)[1], &(*color)[2]);
    for (uint32_t& c : *color)
        c = std::min<uint32_t>(c, 255);
    return true;
}

std::function<bool(GVariant*)> holdsNumber(uint32_t wanted)
{
    return [wanted](GVariant* now) {
        return g_variant_is_of_type(now, G_VARIANT_TYPE_UINT32)
               && g_variant_get_uint32(now) == wanted;
    };
}

}  // namespace

Led read(const std::string& path, const bus::Properties& all)
{
    Led l;
    l.path = path;
    l.modes = all.numbers("Modes");
    l.mode = all.number("Mode");
    l.depth = all.number("ColorDepth");
    l.duration = all.number("EffectDuration");
    l.brightness = all.number("Brightness");
    if (GVariant* color = all.raw("Color")) {
        if (!readColor(color, &l.color))
            logLine("ratbagd's " + path + " Color has type " + g_variant_get_type_string(color)
                    + ", not (uuu): left out");
        g_variant_unref(color);
    }
    return l;
}

bool follow(Led& l, const char* property, GVariant* value)
{
    const std::string name = property;
    const Led before = l;
    if (name == "Color") {
        readColor(value, &l.color);
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        const uint32_t u = g_variant_get_uint32(value);
        if (name == "Mode")
            l.mode = u;
        else if (name == "Brightness")
            l.brightness = u;
        else if (name == "EffectDuration")
            l.duration = u;
    }
    return l.mode != before.mode || l.color != before.color || l.brightness != before.brightness
           || l.duration != before.duration;
}

void plan(const Led& l, const LedTarget& target, WritePlan& plan)
{
    if (target.mode && *target.mode != l.mode)
        plan.set(l.path, kLedInterface, "Mode", g_variant_new_uint32(*target.mode),
                 holdsNumber(*target.mode));
    if (target.color && *target.color != l.color) {
        const auto c = *target.color;
        plan.set(l.path, kLedInterface, "Color", g_variant_new("(uuu)", c[0], c[1], c[2]),
                 [c](GVariant* now) {
                     std::array<uint32_t, 3> held{};
                     return readColor(now, &held) && held == c;
                 });
    }
    if (target.brightness && *target.brightness != l.brightness)
        plan.set(l.path, kLedInterface, "Brightness", g_variant_new_uint32(*target.brightness),
                 holdsNumber(*target.brightness));
    if (target.duration && *target.duration != l.duration)
        plan.set(l.path, kLedInterface, "EffectDuration", g_variant_new_uint32(*target.duration),
                 holdsNumber(*target.duration));
}

}  // namespace led_unit
}  // namespace hxratbag
