#pragma once
// One onboard profile: its own properties read from the daemon and kept in
// step with its signals (its resolutions, buttons and LEDs are theirs), and
// the calls that make it active (the mouse's own switch: no commit), name
// it, switch it on or off, and set its report rate.

#include "ratbag/ratbag_bus.h"
#include "ratbag/ratbag_model.h"
#include "ratbag/write_plan.h"

namespace hxratbag {
namespace profile_unit {

// The profile's own properties; its objects' paths are returned apart.
struct Children
{
    std::vector<std::string> resolutions, buttons, leds;
};
Profile read(const std::string& path, const bus::Properties& all, Children* children);
// IsActive of one profile says nothing of the others: the device sees to it.
bool follow(Profile& p, const char* property, GVariant* value);

void planActivate(const Profile& p, WritePlan& plan);
void planName(const Profile& p, const std::string& name, WritePlan& plan);
void planEnabled(const Profile& p, bool enabled, WritePlan& plan);
void planRate(const Profile& p, uint32_t hz, WritePlan& plan);

}  // namespace profile_unit
}  // namespace hxratbag
