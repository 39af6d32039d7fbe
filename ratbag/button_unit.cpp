#include "ratbag/button_unit.h"

namespace hxratbag {
namespace button_unit {

Button read(const std::string& path, const bus::Properties& all)
{
    Button b;
    b.path = path;
    b.actionTypes = all.numbers("ActionTypes");
    if (GVariant* mapping = all.raw("Mapping")) {
        if (!bus::readMapping(mapping, &b.mapping))
            logLine("ratbagd's " + path + " Mapping has type " + g_variant_get_type_string(mapping)
                    + ", not (uv): left out");
        g_variant_unref(mapping);
    }
    return b;
}

bool follow(Button& b, const char* property, GVariant* value)
{
    ButtonMapping now;
    if (std::string(property) != "Mapping" || !bus::readMapping(value, &now) || now == b.mapping)
        return false;
    b.mapping = std::move(now);
    return true;
}

void planMapping(const Button& b, const ButtonMapping& mapping, int api, WritePlan& plan)
{
    if (mapping.type == kActionNone && api < 2) {
        plan.method(b.path, kButtonInterface, "Disable");
        plan.commit = true;
        // API 1 reads a disabled button back as unknown, not as none.
        plan.readBacks.push_back({b.path, kButtonInterface, "Mapping", [](GVariant* now) {
                                      ButtonMapping m;
                                      return bus::readMapping(now, &m)
                                             && (m.type == kActionNone || m.type == kActionUnknown);
                                  }});
        return;
    }
    // The daemon's own value of the property is the (uv) itself.
    plan.set(b.path, kButtonInterface, "Mapping", bus::mappingVariant(mapping),
             [mapping](GVariant* now) {
                 ButtonMapping m;
                 return bus::readMapping(now, &m) && m == mapping;
             });
}

}  // namespace button_unit
}  // namespace hxratbag
