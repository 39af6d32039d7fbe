// The JSON the device libraries take from outside: a change of a profile
// (the page, any script on it) and a mouse's description (a shape file of
// the simulated library, and what the client passes on). Either is read
// whole or refused with a reason; a change that is read is checked against
// a mouse and, when the mouse can take it, applied; a description that is
// read is written again and reads back the same.

#include "mouse/change.h"
#include "mouse/description.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

mouse::Device sampleMouse()
{
    mouse::Device d;
    d.features.onboardModes = true;
    d.features.renameProfiles = true;
    d.features.dpiActions = {1, 2, 3};
    d.features.modeActions = {255};
    d.features.specials = {1, 17};
    for (int p = 0; p < 3; ++p) {
        mouse::Profile profile;
        profile.active = p == 0;
        profile.enabled = p != 2;
        profile.canDisable = true;
        profile.rates = {125, 1000};
        profile.rate = 1000;
        profile.separateXY = p == 1;
        profile.dpi.list = {400, 800, 1600};
        profile.minStages = 1;
        for (int s = 0; s < 3; ++s)
            profile.stages.push_back({800, 800, true, ""});
        for (int b = 0; b < 11; ++b)
            profile.buttons.push_back({"", {0, 1, 2, 3, 4, 5, 6}, {1, 1, 0, 0}, {}});
        mouse::Led led;
        led.modes = {0, 1, 3};
        profile.leds = {led, led};
        d.profiles.push_back(profile);
    }
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    mouse::Change change;
    if (mouse::readChange(text, &change, &error)) {
        mouse::Device device = sampleMouse();
        if (mouse::check(device, change) == hxcontract::kRefusedNothing)
            mouse::apply(device, change);
    } else if (error.empty()) {
        std::abort();
    }
    mouse::Device described;
    if (mouse::readDescription(text, &described, &error)) {
        mouse::Device again;
        if (!mouse::readDescription(mouse::describe(described), &again, &error))
            std::abort();
        if (mouse::describe(again) != mouse::describe(described))
            std::abort();
    }
    return 0;
}
