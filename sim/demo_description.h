#pragma once
// The demo mouse described through the same model as every other mouse,
// made from its property store (the store stays the truth), and the page's
// changes carried out as the property writes and the mode switch they stand
// for.

#include "mouse/change.h"
#include "mouse/model.h"
#include "sim/mouse_model.h"

namespace hxsim {

// The demo mouse has one set of settings: every one of its five modes shows
// it, the active one holds it.
mouse::Device describeDemo(const Mouse& m);

// A change already checked against describeDemo(m): the mode switch first,
// then the settings, each written as the property it belongs to. The
// result code of the first write that fails.
int applyToDemo(Mouse& m, const mouse::Change& change);

}  // namespace hxsim
