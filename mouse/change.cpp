#include "mouse/change.h"

#include "mouse/description.h"
#include "mouse/json_reading.h"

#include <algorithm>

namespace mouse {
namespace {

using nlohmann::json;
using namespace hxcontract;

bool contains(const std::vector<uint8_t>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

StageChange readStage(const json& value, const std::string& path)
{
    ObjectReader r(value, path);
    StageChange s;
    s.index = int(r.requiredInteger("index", 0, kMaxStages - 1));
    if (const auto x = r.integer("x", 1, 100000))
        s.x = uint32_t(*x);
    if (const auto y = r.integer("y", 1, 100000))
        s.y = uint32_t(*y);
    if (const auto color = r.text("color", 7)) {
        std::array<uint8_t, 3> rgb{};
        if (!parseColor(*color, &rgb))
            throw ReadError(r.path("color") + " is not a colour #rrggbb");
        s.color = colorText(rgb);
    }
    r.finish();
    return s;
}

ButtonChange readButton(const json& value, const std::string& path)
{
    ObjectReader r(value, path);
    ButtonChange b;
    b.index = int(r.requiredInteger("index", 0, kMaxButtons - 1));
    const json& record = r.member("record");
    if (!record.is_array() || record.size() != 4)
        throw ReadError(r.path("record") + " is not four bytes");
    for (size_t i = 0; i < 4; ++i)
        b.record[i] = uint8_t(integerAt(record[i], r.path("record"), 0, 255));
    r.finish();
    return b;
}

LedChange readLed(const json& value, const std::string& path)
{
    ObjectReader r(value, path);
    LedChange l;
    l.index = int(r.requiredInteger("index", 0, kMaxLeds - 1));
    if (r.has("mode"))
        l.mode =
            uint8_t(nameIndex(r.member("mode"), r.path("mode"), kLedModeNames, kLedModeNamesCount));
    if (const auto color = r.text("color", 7)) {
        std::array<uint8_t, 3> rgb{};
        if (!parseColor(*color, &rgb))
            throw ReadError(r.path("color") + " is not a colour #rrggbb");
        l.color = rgb;
    }
    if (const auto b = r.integer("brightness", 0, 255))
        l.brightness = uint32_t(*b);
    if (const auto d = r.integer("duration", 0, 10000))
        l.duration = uint32_t(*d);
    r.finish();
    return l;
}

// Each index once: two changes of one stage in one change are refused.
template <typename T>
void once(const std::vector<T>& items, const char* what)
{
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            if (items[i].index == items[j].index)
                throw ReadError(std::string("change.") + what + " names one index twice");
}

}  // namespace

bool Change::changesSettings() const
{
    return name || enabled || rate || stageCount || activeStage || !stages.empty() || lift
           || !buttons.empty() || !leds.empty();
}

bool readChange(const std::string& text, Change* change, std::string* error)
{
    try {
        if (text.size() > size_t(kMaxChangeBytes))
            throw ReadError("the change is too long");
        const json root = json::parse(text);
        ObjectReader r(root, "change");
        Change c;
        c.profile = int(r.requiredInteger("profile", 0, kMaxProfiles - 1));
        c.activate = r.boolean("activate").value_or(false);
        c.name = r.text("name", kMaxNameBytes);
        c.enabled = r.boolean("enabled");
        if (const auto rate = r.integer("rate", 1, 100000))
            c.rate = uint32_t(*rate);
        if (const auto count = r.integer("stageCount", 1, kMaxStages))
            c.stageCount = int(*count);
        if (const auto active = r.integer("activeStage", 0, kMaxStages - 1))
            c.activeStage = int(*active);
        if (const json* stages = r.array("stages", kMaxStages))
            for (size_t i = 0; i < stages->size(); ++i)
                c.stages.push_back(
                    readStage((*stages)[i], r.path("stages") + "[" + std::to_string(i) + "]"));
        if (const auto lift = r.integer("lift", 1, 255))
            c.lift = uint8_t(*lift);
        if (const json* buttons = r.array("buttons", kMaxButtons))
            for (size_t i = 0; i < buttons->size(); ++i)
                c.buttons.push_back(
                    readButton((*buttons)[i], r.path("buttons") + "[" + std::to_string(i) + "]"));
        if (const json* leds = r.array("leds", kMaxLeds))
            for (size_t i = 0; i < leds->size(); ++i)
                c.leds.push_back(
                    readLed((*leds)[i], r.path("leds") + "[" + std::to_string(i) + "]"));
        r.finish();
        once(c.stages, "stages");
        once(c.buttons, "buttons");
        once(c.leds, "leds");
        *change = std::move(c);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

bool recordAllowed(const Device& device, const Profile& profile, const Button& button,
                   const Record& record)
{
    const Features& f = device.features;
    const uint8_t kind = record[0], a = record[1];
    if (!contains(button.kinds, kind))
        return false;
    switch (kind) {
    case kKindDisabled: return true;
    // Any of the mouse's own buttons, as Piper offers them.
    case kKindMouse: return a >= 1 && a <= std::max<size_t>(profile.buttons.size(), 5);
    case kKindKey: return record[2] != 0;
    case kKindDpi: return contains(f.dpiActions, a);
    case kKindMode:
        return contains(f.modeActions, a) || (f.modeTarget && a < device.profiles.size());
    case kKindMacro: return a < kMacroSlots && record[2] >= 1;
    case kKindSpecial: return contains(f.specials, a);
    default: return false;  // OTHER is what the mouse has, never what the page sets
    }
}

Refusal check(const Device& device, const Change& change,
              Refusal (*macroOk)(int slot, int repeat, void* context), void* context)
{
    if (change.profile < 0 || size_t(change.profile) >= device.profiles.size())
        return kRefusedNotAvailable;
    const Profile& p = device.profiles[size_t(change.profile)];
    const Features& f = device.features;
    // A mouse that holds one set of settings takes them only for the
    // profile it has active, or the one the same change activates.
    if (!f.onboardModes && change.changesSettings() && !p.active && !change.activate)
        return kRefusedNotShown;
    if (change.activate && !p.enabled && !change.enabled.value_or(false))
        return kRefusedNotAvailable;
    if (change.enabled && *change.enabled != p.enabled) {
        if (!p.canDisable)
            return kRefusedNotAvailable;
        if (!*change.enabled && (p.active || change.activate))
            return kRefusedNotAvailable;
    }
    if (change.name && *change.name != p.name && !f.renameProfiles)
        return kRefusedNotAvailable;
    if (change.rate && *change.rate != p.rate) {
        if (std::find(p.rates.begin(), p.rates.end(), *change.rate) == p.rates.end())
            return p.rates.size() > 1 ? kRefusedValue : kRefusedNotAvailable;
    }
    const int stages = int(p.stages.size());
    const int count = change.stageCount.value_or(p.enabledStages());
    if (change.stageCount && *change.stageCount != p.enabledStages()
        && (count < p.minStages || count > stages))
        return p.minStages == stages ? kRefusedNotAvailable : kRefusedValue;
    if (change.activeStage && *change.activeStage >= count)
        return kRefusedValue;
    for (const StageChange& s : change.stages) {
        if (s.index >= stages)
            return kRefusedNotAvailable;
        const Stage& now = p.stages[size_t(s.index)];
        const uint32_t x = s.x.value_or(now.x), y = s.y.value_or(s.x.value_or(now.y));
        if ((s.x && !p.dpi.takes(x)) || ((s.x || s.y) && !p.dpi.takes(y)))
            return kRefusedValue;
        if (!p.separateXY && (s.x || s.y) && x != y)
            return kRefusedNotAvailable;
        if (s.color && *s.color != now.color && !f.stageColors)
            return kRefusedNotAvailable;
    }
    if (change.lift && *change.lift != p.lift) {
        if (!f.lift)
            return kRefusedNotAvailable;
        if (*change.lift < 1 || *change.lift > 2)
            return kRefusedValue;
    }
    for (const ButtonChange& b : change.buttons) {
        if (size_t(b.index) >= p.buttons.size())
            return kRefusedNotAvailable;
        const Button& button = p.buttons[size_t(b.index)];
        if (b.record == button.record)
            continue;
        if (!recordAllowed(device, p, button, b.record)) {
            // A function of a kind the button has, which this mouse does not
            // do (a given mode, a DPI action or special it lacks), is one it
            // does not have; a value out of any range is a wrong value.
            const uint8_t kind = b.record[0], a = b.record[1];
            const bool lacking = !contains(button.kinds, kind)
                                 || (kind == kKindMode && !f.modeTarget && a < kModeDown)
                                 || (kind == kKindDpi && a >= 1 && a <= kDpiDefault)
                                 || (kind == kKindSpecial && a >= 1 && a < kSpecialNamesCount
                                     && kSpecialNames[a][0]);
            return lacking ? kRefusedNotAvailable : kRefusedValue;
        }
        if (b.record[0] == kKindMacro && macroOk) {
            const Refusal r = macroOk(b.record[1], b.record[2], context);
            if (r != kRefusedNothing)
                return r;
        }
    }
    for (const LedChange& l : change.leds) {
        if (size_t(l.index) >= p.leds.size())
            return kRefusedNotAvailable;
        const Led& led = p.leds[size_t(l.index)];
        if (l.mode && !contains(led.modes, *l.mode))
            return kRefusedNotAvailable;
        if (l.brightness && *l.brightness > led.brightnessMax)
            return kRefusedValue;
        if (l.duration && *l.duration > led.durationMax)
            return kRefusedValue;
        if (l.color && *l.color != led.color && led.depth == kDepthMonochrome)
            return kRefusedNotAvailable;
    }
    return kRefusedNothing;
}

void apply(Device& device, const Change& change)
{
    Profile& p = device.profiles[size_t(change.profile)];
    if (change.enabled)
        p.enabled = *change.enabled;
    if (change.activate)
        for (size_t i = 0; i < device.profiles.size(); ++i)
            device.profiles[i].active = int(i) == change.profile;
    if (change.name)
        p.name = *change.name;
    if (change.rate)
        p.rate = *change.rate;
    if (change.stageCount)
        for (size_t i = 0; i < p.stages.size(); ++i)
            p.stages[i].enabled = int(i) < *change.stageCount;
    for (const StageChange& s : change.stages) {
        Stage& stage = p.stages[size_t(s.index)];
        if (s.x)
            stage.x = *s.x;
        if (s.y || s.x)
            stage.y = s.y.value_or(*s.x);
        if (s.color)
            stage.color = *s.color;
    }
    if (change.activeStage)
        p.activeStage = *change.activeStage;
    if (change.lift)
        p.lift = *change.lift;
    for (const ButtonChange& b : change.buttons) {
        p.buttons[size_t(b.index)].record = b.record;
        p.buttons[size_t(b.index)].other = OtherFunction();
    }
    for (const LedChange& l : change.leds) {
        Led& led = p.leds[size_t(l.index)];
        if (l.mode)
            led.mode = *l.mode;
        if (l.color)
            led.color = *l.color;
        if (l.brightness)
            led.brightness = *l.brightness;
        if (l.duration)
            led.duration = *l.duration;
    }
}

}  // namespace mouse
