#pragma once
// A change of one profile (mouse/change.h), already checked against the
// mouse's view, planned as the calls of the units it touches, in the order
// the daemon needs them: switched on, made active, named, its rate, its
// stages (switched off or on, their values, the active one), its buttons,
// its LEDs. The button memory the change leaves (what the client disabled,
// which macro slot a button plays) comes out beside the plan.

#include "mouse/change.h"
#include "ratbag/host_mouse.h"
#include "ratbag/ratbag_model.h"
#include "ratbag/write_plan.h"

namespace hxratbag {

Refusal planChange(const Device& device, const HostMouse& host, int api,
                   const mouse::Change& change, WritePlan* plan,
                   std::map<ButtonKey, ButtonMemory>* memory);

}  // namespace hxratbag
