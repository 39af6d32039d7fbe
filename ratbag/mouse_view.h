#pragma once
// A ratbagd mouse as the page sees any mouse (mouse/model.h): its profiles
// with their names and whether they are on, each resolution's X and Y and
// the values it takes, each button's function as the client's record (or
// what it is, where the client has no kind for it) and what it can do, and
// each LED.

#include "mouse/model.h"
#include "ratbag/host_mouse.h"
#include "ratbag/ratbag_model.h"

namespace hxratbag {

mouse::Device viewOf(const Device& device, const HostMouse& host, int api);

}  // namespace hxratbag
