#pragma once
// One button of a profile: read from the daemon, kept in step with its
// signals, and the call that gives it a mapping: the Mapping property, or on
// API 1 the Disable() method for "none" (a mapping of type none brings that
// daemon down), which it reads back as unknown.

#include "ratbag/ratbag_bus.h"
#include "ratbag/ratbag_model.h"
#include "ratbag/write_plan.h"

namespace hxratbag {
namespace button_unit {

Button read(const std::string& path, const bus::Properties& all);
bool follow(Button& b, const char* property, GVariant* value);
void planMapping(const Button& b, const ButtonMapping& mapping, int api, WritePlan& plan);

}  // namespace button_unit
}  // namespace hxratbag
