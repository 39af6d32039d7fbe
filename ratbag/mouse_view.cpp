#include "ratbag/mouse_view.h"

#include "ratbag/button_functions.h"

#include <algorithm>

namespace hxratbag {
namespace {

bool contains(const std::vector<uint32_t>& list, uint32_t v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

mouse::Led ledView(const Led& l)
{
    mouse::Led led;
    led.type = kLedTypeOther;  // the daemon does not say which LED it is
    for (uint32_t m : l.modes)
        if (m < uint32_t(kLedModeNamesCount))
            led.modes.push_back(uint8_t(m));
    led.mode = uint8_t(std::min<uint32_t>(l.mode, kLedBreathing));
    for (size_t i = 0; i < 3; ++i)
        led.color[i] = uint8_t(std::min<uint32_t>(l.color[i], 255));
    led.depth = uint8_t(std::min<uint32_t>(l.depth, kDepthRgb111));
    led.brightnessMax = 255;
    led.brightness = std::min<uint32_t>(l.brightness, 255);
    led.durationMax = 10000;
    led.duration = std::min<uint32_t>(l.duration, 10000);
    return led;
}

mouse::Profile profileView(const Profile& p, int index, const HostMouse& host)
{
    mouse::Profile view;
    // What the description may hold: a longer name or list from the daemon
    // is cut to it.
    view.name = p.name.substr(0, size_t(kMaxNameBytes));
    view.enabled = p.enabled;
    view.active = p.active;
    view.canDisable = contains(p.capabilities, kProfileCanDisable);
    view.rate = p.reportRate;
    view.rates = p.reportRates;
    if (view.rates.size() > size_t(kMaxRates))
        view.rates.resize(size_t(kMaxRates));
    view.dpi.list = p.dpiList();
    if (view.dpi.list.size() > size_t(kMaxDpiValues))
        view.dpi.list.resize(size_t(kMaxDpiValues));
    bool canDisableStages = !p.resolutions.empty();
    for (size_t i = 0; i < p.resolutions.size() && i < size_t(kMaxStages); ++i) {
        const Resolution& r = p.resolutions[i];
        view.separateXY = view.separateXY || r.separateXY;
        canDisableStages = canDisableStages && r.canDisable;
        mouse::Stage stage;
        stage.x = r.x;
        stage.y = r.separateXY ? r.y : r.x;
        stage.enabled = !r.disabled;
        view.stages.push_back(stage);
        if (r.active)
            view.activeStage = int(i);
    }
    view.minStages = canDisableStages ? 1 : int(view.stages.size());
    for (size_t i = 0; i < p.buttons.size() && i < size_t(kMaxButtons); ++i) {
        const Button& b = p.buttons[i];
        const auto memory = host.buttons.find({uint8_t(index), uint8_t(i)});
        mouse::Button button;
        button.kinds = kindsOffered(b.actionTypes);
        button.record =
            recordOf(b.mapping, memory == host.buttons.end() ? nullptr : &memory->second, host,
                     &button.other);
        view.buttons.push_back(std::move(button));
    }
    for (size_t i = 0; i < p.leds.size() && i < size_t(kMaxLeds); ++i)
        view.leds.push_back(ledView(p.leds[i]));
    return view;
}

}  // namespace

mouse::Device viewOf(const Device& device, const HostMouse& host, int api)
{
    (void)api;
    mouse::Device view;
    view.name = device.name.substr(0, size_t(kMaxNameBytes));
    view.picture = "generic";
    mouse::Features& f = view.features;
    f.onboardModes = true;    // each profile is the mouse's own
    f.renameProfiles = true;  // Profile.Name is writable
    f.macrosOnMouse = false;  // the client's macro slots stay on this computer
    f.dpiActions = {kDpiUp, kDpiDown, kDpiCycleUp, kDpiCycleDown, kDpiAlternate, kDpiDefault};
    f.modeActions = {kModeNext, kModePrevious, kModeUp, kModeDown};
    f.specials = {kSpecialDoubleclick, kSpecialWheelLeft,   kSpecialWheelRight,
                  kSpecialWheelUp,     kSpecialWheelDown,   kSpecialRatchetModeSwitch,
                  kSpecialSecondMode,  kSpecialBatteryLevel};
    f.macroEvents = kMaxMacroEvents;
    f.longestWait = kMaxLongestWaitMs;
    for (size_t i = 0; i < device.profiles.size() && i < size_t(kMaxProfiles); ++i)
        view.profiles.push_back(profileView(device.profiles[i], int(i), host));
    return view;
}

}  // namespace hxratbag
