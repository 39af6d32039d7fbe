#include "mouse/description.h"

#include "mouse/json_reading.h"

#include <algorithm>
#include <cstdio>

namespace mouse {
namespace {

using nlohmann::json;
using namespace hxcontract;

const char* const kEventNames[] = {"press", "release", "wait"};

json bytesOf(const std::vector<uint8_t>& values)
{
    json list = json::array();
    for (uint8_t v : values)
        list.push_back(int(v));
    return list;
}

json namesOf(const std::vector<uint8_t>& values, const char* const* names, int count)
{
    json list = json::array();
    for (uint8_t v : values)
        if (v < count && names[v][0])
            list.push_back(names[v]);
    return list;
}

json describeButton(const Button& b)
{
    json button = {{"name", b.name},
                   {"kinds", bytesOf(b.kinds)},
                   {"record", {b.record[0], b.record[1], b.record[2], b.record[3]}}};
    if (b.record[0] == kKindOther) {
        json other = {{"type", b.other.type}};
        if (b.other.type == "macro") {
            json events = json::array();
            for (const auto& [type, value] : b.other.events)
                events.push_back({type, value});
            other["events"] = events;
        } else if (b.other.type != "unknown") {
            other["value"] = b.other.value;
        }
        button["other"] = other;
    }
    return button;
}

json describeLed(const Led& l)
{
    return {{"type", l.type < kLedTypeNamesCount ? kLedTypeNames[l.type] : "other"},
            {"modes", namesOf(l.modes, kLedModeNames, kLedModeNamesCount)},
            {"mode", l.mode < kLedModeNamesCount ? kLedModeNames[l.mode] : "off"},
            {"color", colorText(l.color)},
            {"depth", l.depth < kColorDepthNamesCount ? kColorDepthNames[l.depth] : "rgb"},
            {"brightness", l.brightness},
            {"brightnessMax", l.brightnessMax},
            {"duration", l.duration},
            {"durationMax", l.durationMax}};
}

json describeProfile(const Profile& p)
{
    json dpi;
    if (!p.dpi.list.empty())
        dpi = {{"list", p.dpi.list}};
    else
        dpi = {{"min", p.dpi.min}, {"max", p.dpi.max}, {"step", p.dpi.step}};
    json stages = json::array();
    for (const Stage& s : p.stages) {
        json stage = {{"x", s.x}, {"y", s.y}, {"enabled", s.enabled}};
        if (!s.color.empty())
            stage["color"] = s.color;
        stages.push_back(stage);
    }
    json buttons = json::array();
    for (const Button& b : p.buttons)
        buttons.push_back(describeButton(b));
    json leds = json::array();
    for (const Led& l : p.leds)
        leds.push_back(describeLed(l));
    json profile = {{"name", p.name},
                    {"enabled", p.enabled},
                    {"active", p.active},
                    {"canDisable", p.canDisable},
                    {"rate", p.rate},
                    {"rates", p.rates},
                    {"separateXY", p.separateXY},
                    {"dpi", dpi},
                    {"minStages", p.minStages},
                    {"stages", stages},
                    {"activeStage", p.activeStage},
                    {"buttons", buttons},
                    {"leds", leds}};
    if (p.lift)
        profile["lift"] = p.lift;
    return profile;
}

json describeFeatures(const Features& f)
{
    return {{"lift", f.lift},
            {"stageColors", f.stageColors},
            {"dataReports", f.dataReports},
            {"onboardModes", f.onboardModes},
            {"renameProfiles", f.renameProfiles},
            {"macrosOnMouse", f.macrosOnMouse},
            {"hostStore", f.hostStore},
            {"dpiActions", bytesOf(f.dpiActions)},
            {"modeActions", bytesOf(f.modeActions)},
            {"modeTarget", f.modeTarget},
            {"specials", bytesOf(f.specials)},
            {"macroEvents", f.macroEvents},
            {"longestWait", f.longestWait}};
}

// ---- reading ---------------------------------------------------------------

std::vector<uint8_t> readBytes(const json* list, const std::string& path, int high)
{
    std::vector<uint8_t> values;
    if (!list)
        return values;
    for (size_t i = 0; i < list->size(); ++i)
        values.push_back(
            uint8_t(integerAt((*list)[i], path + "[" + std::to_string(i) + "]", 0, high)));
    return values;
}

std::vector<uint32_t> readUints(const json* list, const std::string& path, int64_t high)
{
    std::vector<uint32_t> values;
    if (!list)
        return values;
    for (size_t i = 0; i < list->size(); ++i)
        values.push_back(
            uint32_t(integerAt((*list)[i], path + "[" + std::to_string(i) + "]", 0, high)));
    return values;
}

std::array<uint8_t, 3> readColor(ObjectReader& r, const char* name)
{
    std::array<uint8_t, 3> rgb{};
    if (const auto text = r.text(name, 7))
        if (!parseColor(*text, &rgb))
            throw ReadError(r.path(name) + " is not a colour #rrggbb");
    return rgb;
}

Button readButton(const json& value, const std::string& path)
{
    ObjectReader r(value, path);
    Button b;
    b.name = r.text("name", kMaxNameBytes).value_or("");
    b.kinds = readBytes(r.array("kinds", 16), r.path("kinds"), kKindOther);
    const json* record = r.array("record", 4);
    if (!record || record->size() != 4)
        throw ReadError(r.path("record") + " is not four bytes");
    for (int i = 0; i < 4; ++i)
        b.record[size_t(i)] = uint8_t(
            integerAt((*record)[size_t(i)], r.path("record"), 0, i == 0 ? kKindOther : 255));
    if (const json* other = r.object("other")) {
        ObjectReader o(*other, r.path("other"));
        const std::string type = o.text("type", 16).value_or("unknown");
        if (type != "unknown" && type != "macro" && type != "key" && type != "button")
            throw ReadError(o.path("type") + " names nothing known");
        b.other.type = type;
        b.other.value = uint32_t(o.integer("value", 0, 0xffff).value_or(0));
        if (const json* events = o.array("events", size_t(kMaxMacroEvents))) {
            for (size_t i = 0; i < events->size(); ++i) {
                const json& e = (*events)[i];
                const std::string at = o.path("events") + "[" + std::to_string(i) + "]";
                if (!e.is_array() || e.size() != 2)
                    throw ReadError(at + " is not a pair");
                const int type = nameIndex(e[0], at, kEventNames, 3);
                b.other.events.push_back(
                    {kEventNames[type], uint32_t(integerAt(e[1], at, 0, kMaxLongestWaitMs))});
            }
        }
        o.finish();
    }
    r.finish();
    return b;
}

Led readLed(const json& value, const std::string& path)
{
    ObjectReader r(value, path);
    Led l;
    if (r.has("type"))
        l.type =
            uint8_t(nameIndex(r.member("type"), r.path("type"), kLedTypeNames, kLedTypeNamesCount));
    if (const json* modes = r.array("modes", kLedModeNamesCount))
        for (const json& m : *modes)
            l.modes.push_back(
                uint8_t(nameIndex(m, r.path("modes"), kLedModeNames, kLedModeNamesCount)));
    if (r.has("mode"))
        l.mode =
            uint8_t(nameIndex(r.member("mode"), r.path("mode"), kLedModeNames, kLedModeNamesCount));
    l.color = readColor(r, "color");
    if (r.has("depth"))
        l.depth = uint8_t(
            nameIndex(r.member("depth"), r.path("depth"), kColorDepthNames, kColorDepthNamesCount));
    l.brightnessMax = uint32_t(r.integer("brightnessMax", 1, 255).value_or(255));
    l.brightness = uint32_t(r.integer("brightness", 0, l.brightnessMax).value_or(l.brightnessMax));
    l.durationMax = uint32_t(r.integer("durationMax", 0, 10000).value_or(10000));
    l.duration = uint32_t(r.integer("duration", 0, l.durationMax).value_or(0));
    r.finish();
    return l;
}

Profile readProfile(const json& value, const std::string& path)
{
    ObjectReader r(value, path);
    Profile p;
    p.name = r.text("name", kMaxNameBytes).value_or("");
    p.enabled = r.boolean("enabled").value_or(true);
    p.active = r.boolean("active").value_or(false);
    p.canDisable = r.boolean("canDisable").value_or(false);
    p.rates = readUints(r.array("rates", kMaxRates), r.path("rates"), 100000);
    std::sort(p.rates.begin(), p.rates.end());
    p.rate = uint32_t(r.integer("rate", 0, 100000).value_or(p.rates.empty() ? 0 : p.rates.back()));
    p.separateXY = r.boolean("separateXY").value_or(false);
    if (const json* dpi = r.object("dpi")) {
        ObjectReader d(*dpi, r.path("dpi"));
        p.dpi.list = readUints(d.array("list", kMaxDpiValues), d.path("list"), 100000);
        std::sort(p.dpi.list.begin(), p.dpi.list.end());
        p.dpi.min = uint32_t(d.integer("min", 0, 100000).value_or(0));
        p.dpi.max = uint32_t(d.integer("max", p.dpi.min, 100000).value_or(p.dpi.min));
        p.dpi.step = uint32_t(d.integer("step", 0, 100000).value_or(0));
        d.finish();
    }
    if (const json* stages = r.array("stages", kMaxStages)) {
        for (size_t i = 0; i < stages->size(); ++i) {
            ObjectReader s((*stages)[i], r.path("stages") + "[" + std::to_string(i) + "]");
            Stage stage;
            stage.x = uint32_t(s.requiredInteger("x", 0, 100000));
            stage.y = uint32_t(s.integer("y", 0, 100000).value_or(stage.x));
            stage.enabled = s.boolean("enabled").value_or(true);
            if (s.has("color")) {
                std::array<uint8_t, 3> rgb{};
                stage.color = colorText(readColor(s, "color"));
                (void)rgb;
            }
            s.finish();
            p.stages.push_back(stage);
        }
    }
    const int count = int(p.stages.size());
    p.minStages = int(r.integer("minStages", count ? 1 : 0, std::max(count, 1)).value_or(count));
    p.activeStage = int(r.integer("activeStage", 0, std::max(count - 1, 0)).value_or(0));
    p.lift = uint8_t(r.integer("lift", 0, 255).value_or(0));
    if (const json* buttons = r.array("buttons", kMaxButtons))
        for (size_t i = 0; i < buttons->size(); ++i)
            p.buttons.push_back(
                readButton((*buttons)[i], r.path("buttons") + "[" + std::to_string(i) + "]"));
    if (const json* leds = r.array("leds", kMaxLeds))
        for (size_t i = 0; i < leds->size(); ++i)
            p.leds.push_back(readLed((*leds)[i], r.path("leds") + "[" + std::to_string(i) + "]"));
    r.finish();
    return p;
}

Features readFeatures(const json& value, const std::string& path)
{
    ObjectReader r(value, path);
    Features f;
    f.lift = r.boolean("lift").value_or(false);
    f.stageColors = r.boolean("stageColors").value_or(false);
    f.dataReports = r.boolean("dataReports").value_or(false);
    f.onboardModes = r.boolean("onboardModes").value_or(false);
    f.renameProfiles = r.boolean("renameProfiles").value_or(false);
    f.macrosOnMouse = r.boolean("macrosOnMouse").value_or(false);
    f.hostStore = r.boolean("hostStore").value_or(true);
    f.dpiActions = readBytes(r.array("dpiActions", 16), r.path("dpiActions"), 255);
    f.modeActions = readBytes(r.array("modeActions", 16), r.path("modeActions"), 255);
    f.modeTarget = r.boolean("modeTarget").value_or(false);
    f.specials = readBytes(r.array("specials", 32), r.path("specials"), 255);
    f.macroEvents = int(r.integer("macroEvents", 0, kMaxMacroEvents).value_or(0));
    f.longestWait = int(r.integer("longestWait", 0, kMaxLongestWaitMs).value_or(0));
    r.finish();
    return f;
}

}  // namespace

bool parseColor(const std::string& text, std::array<uint8_t, 3>* rgb)
{
    if (text.size() != 7 || text[0] != '#')
        return false;
    for (int i = 0; i < 3; ++i) {
        unsigned v = 0;
        for (int j = 0; j < 2; ++j) {
            const char c = text[size_t(1 + i * 2 + j)];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            v = v * 16 + unsigned(digit);
        }
        (*rgb)[size_t(i)] = uint8_t(v);
    }
    return true;
}

std::string colorText(const std::array<uint8_t, 3>& rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text;
}

std::string describe(const Device& device)
{
    json profiles = json::array();
    for (const Profile& p : device.profiles)
        profiles.push_back(describeProfile(p));
    const json description = {{"version", kDescriptionVersion},
                              {"name", device.name},
                              {"picture", device.picture},
                              {"features", describeFeatures(device.features)},
                              {"activeProfile", device.activeProfile()},
                              {"profiles", profiles}};
    // Names come from the mouse: anything that is not UTF-8 is replaced,
    // never allowed to stop the description.
    return description.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool readDescription(const std::string& text, Device* device, std::string* error)
{
    try {
        if (text.size() > size_t(kMaxDescriptionBytes))
            throw ReadError("the description is too long");
        const json root = json::parse(text);
        ObjectReader r(root, "description");
        Device d;
        r.integer("version", kDescriptionVersion, kDescriptionVersion);
        d.name = r.text("name", kMaxNameBytes).value_or("");
        d.picture = r.text("picture", 16).value_or("generic");
        if (const json* features = r.object("features"))
            d.features = readFeatures(*features, r.path("features"));
        const json* profiles = r.array("profiles", kMaxProfiles);
        if (!profiles || profiles->empty())
            throw ReadError("description.profiles is missing or empty");
        for (size_t i = 0; i < profiles->size(); ++i)
            d.profiles.push_back(
                readProfile((*profiles)[i], r.path("profiles") + "[" + std::to_string(i) + "]"));
        const int active = int(r.integer("activeProfile", 0, int64_t(d.profiles.size()) - 1)
                                   .value_or(d.activeProfile()));
        for (size_t i = 0; i < d.profiles.size(); ++i)
            d.profiles[i].active = int(i) == active;
        r.finish();
        *device = std::move(d);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

}  // namespace mouse
