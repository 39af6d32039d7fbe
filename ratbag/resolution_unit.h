#pragma once
// One resolution (a DPI stage) of a profile: read from the daemon, kept in
// step with its signals, and the calls that set its value (X and Y apart
// where the daemon holds them so), switch it off (API 2) or make it the
// active and default one.

#include "ratbag/ratbag_bus.h"
#include "ratbag/ratbag_model.h"
#include "ratbag/write_plan.h"

namespace hxratbag {
namespace resolution_unit {

Resolution read(const std::string& path, const bus::Properties& all);
// One property the daemon said changed (a signal or a read-back); true when
// the model changed with it.
bool follow(Resolution& r, const char* property, GVariant* value);

void planValue(const Resolution& r, uint32_t x, uint32_t y, WritePlan& plan);
void planDisabled(const Resolution& r, bool disabled, WritePlan& plan);
// SetActive, and SetDefault so the mouse starts in it; read back as active.
void planActivate(const Resolution& r, WritePlan& plan);

}  // namespace resolution_unit
}  // namespace hxratbag
