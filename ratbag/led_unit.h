#pragma once
// One LED of a profile: read from the daemon, kept in step with its signals,
// and the calls that set its mode, colour, brightness and effect duration.

#include "ratbag/ratbag_bus.h"
#include "ratbag/ratbag_model.h"
#include "ratbag/write_plan.h"

#include <optional>

namespace hxratbag {
namespace led_unit {

Led read(const std::string& path, const bus::Properties& all);
bool follow(Led& l, const char* property, GVariant* value);

struct LedTarget
{
    std::optional<uint32_t> mode, brightness, duration;
    std::optional<std::array<uint32_t, 3>> color;
};
void plan(const Led& l, const LedTarget& target, WritePlan& plan);

}  // namespace led_unit
}  // namespace hxratbag
