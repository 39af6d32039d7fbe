#include "ratbag/change_planner.h"

#include "mouse/description.h"
#include "ratbag/button_functions.h"
#include "ratbag/button_unit.h"
#include "ratbag/led_unit.h"
#include "ratbag/profile_unit.h"
#include "ratbag/resolution_unit.h"

#include <algorithm>

namespace hxratbag {

Refusal planChange(const Device& device, const HostMouse& host, int api,
                   const mouse::Change& change, WritePlan* plan,
                   std::map<ButtonKey, ButtonMemory>* memory)
{
    if (change.profile < 0 || size_t(change.profile) >= device.profiles.size())
        return kRefusedNotAvailable;
    const Profile& p = device.profiles[size_t(change.profile)];
    if (change.enabled && *change.enabled && !p.enabled)
        profile_unit::planEnabled(p, true, *plan);
    if (change.activate && !p.active)
        profile_unit::planActivate(p, *plan);
    if (change.name && *change.name != p.name)
        profile_unit::planName(p, *change.name, *plan);
    if (change.rate && *change.rate != p.reportRate)
        profile_unit::planRate(p, *change.rate, *plan);
    // The stage made active (and default) first: a resolution that is
    // active or the default one cannot be switched off. A stage count that
    // switches off the default one moves the default to the active stage.
    const size_t shown = std::min(p.resolutions.size(), size_t(kMaxStages));
    int active = -1;
    for (size_t i = 0; i < shown; ++i)
        if (p.resolutions[i].active)
            active = int(i);
    if (change.activeStage && *change.activeStage != active) {
        resolution_unit::planActivate(p.resolutions[size_t(*change.activeStage)], *plan);
        active = *change.activeStage;
    }
    if (change.stageCount) {
        for (size_t i = 0; i < shown; ++i)
            if (p.resolutions[i].isDefault && int(i) >= *change.stageCount && active >= 0
                && active < *change.stageCount)
                resolution_unit::planActivate(p.resolutions[size_t(active)], *plan);
        for (size_t i = 0; i < shown; ++i) {
            const bool off = int(i) >= *change.stageCount;
            if (off != p.resolutions[i].disabled)
                resolution_unit::planDisabled(p.resolutions[i], off, *plan);
        }
    }
    for (const mouse::StageChange& s : change.stages) {
        const Resolution& r = p.resolutions[size_t(s.index)];
        const uint32_t x = s.x.value_or(r.x), y = s.y.value_or(s.x.value_or(r.y));
        if (x != r.x || (r.separateXY && y != r.y))
            resolution_unit::planValue(r, x, y, *plan);
    }
    for (const mouse::ButtonChange& b : change.buttons) {
        const Button& button = p.buttons[size_t(b.index)];
        // A record the button already has asks for nothing (what the client
        // has no kind for is never set, only kept).
        const auto known = memory->find({uint8_t(change.profile), uint8_t(b.index)});
        if (b.record[0] == kKindOther
            || recordOf(button.mapping, known == memory->end() ? nullptr : &known->second, host)
                   == b.record)
            continue;
        Refusal refusal = kRefusedNothing;
        const ButtonMapping mapping = mappingFor(b.record, button.actionTypes, host, &refusal);
        if (refusal != kRefusedNothing)
            return refusal;
        ButtonMemory& remembered = (*memory)[{uint8_t(change.profile), uint8_t(b.index)}];
        remembered.disabled = b.record[0] == kKindDisabled;
        remembered.slot = b.record[0] == kKindMacro ? b.record[1] : 0xff;
        remembered.repeat = b.record[0] == kKindMacro ? b.record[2] : 0;
        if (mapping != button.mapping)
            button_unit::planMapping(button, mapping, api, *plan);
    }
    for (const mouse::LedChange& l : change.leds) {
        led_unit::LedTarget target;
        target.mode = l.mode;
        target.brightness = l.brightness;
        target.duration = l.duration;
        if (l.color)
            target.color = std::array<uint32_t, 3>{(*l.color)[0], (*l.color)[1], (*l.color)[2]};
        led_unit::plan(p.leds[size_t(l.index)], target, *plan);
    }
    // Switched off last: never the profile the same change activates.
    if (change.enabled && !*change.enabled && p.enabled)
        profile_unit::planEnabled(p, false, *plan);
    return kRefusedNothing;
}

}  // namespace hxratbag
