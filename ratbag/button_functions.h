#pragma once
// What a button does, both ways between the client's four-byte record
// (kind, a, b, c) and ratbagd's mapping: mouse buttons, keys (with
// modifiers as a macro of presses), the DPI and profile specials, the other
// specials, the client's macro slots played as events. What the client has
// no kind for reads as kind OTHER, described as what it is. Pure functions,
// tested as tables.

#include "mouse/model.h"
#include "ratbag/host_mouse.h"
#include "ratbag/ratbag_model.h"

#include <vector>

namespace hxratbag {

// The kinds a button can take, from the action types the daemon offers.
std::vector<uint8_t> kindsOffered(const std::vector<uint32_t>& actionTypes);

// The record of a mapping. `memory` is what the client last set the button
// to (null when nothing): it tells a disabled button from an unknown one on
// API 1, and which macro slot it plays. A mapping the client cannot express
// is kind OTHER, with `other` saying what it is.
mouse::Record recordOf(const ButtonMapping& mapping, const ButtonMemory* memory,
                       const HostMouse& host, mouse::OtherFunction* other = nullptr);

// The mapping for a record; `refusal` says why there is none.
ButtonMapping mappingFor(const mouse::Record& record, const std::vector<uint32_t>& actionTypes,
                         const HostMouse& host, Refusal* refusal);

// A macro slot of the client's memory ("M", count, 4-byte items) as events;
// empty with a refusal when a key has no equivalent or it is too long.
// `repeat` plays it that many times.
std::vector<MacroEvent> macroEventsFromSlot(const uint8_t* slot, int repeat, Refusal* refusal);

}  // namespace hxratbag
