#pragma once
// A mouse as the page sees it, whatever holds it: its profiles, each with
// its DPI stages (X and Y), report rates, buttons (what each does, as the
// client's four-byte record, and what it can do) and LEDs. Both device
// libraries describe their mice through this model (description.h) and
// check the page's changes against it (change.h): the ratbag library fills
// it from ratbagd, the simulated one from its property store or a shape
// file.

#include "contract/device_contract.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mouse {

using Record = std::array<uint8_t, 4>;  // kind, a, b, c

// What a button does when the client has no kind for it (kind OTHER): shown
// as what it is, and kept until the user changes it.
struct OtherFunction
{
    // "unknown", "macro", "key" or "button".
    std::string type = "unknown";
    // A macro's events: "press" or "release" with a HID usage (0 when the
    // key has none), or "wait" with milliseconds.
    std::vector<std::pair<std::string, uint32_t>> events;
    uint32_t value = 0;  // a key's HID usage, a mouse button's number
};

struct Button
{
    std::string name;            // the mouse's own name for it, when it has one
    std::vector<uint8_t> kinds;  // the kinds it can take
    Record record{};             // what it does now
    OtherFunction other;         // with kind OTHER
};

// The values a resolution takes: a list, or a range with a step.
struct DpiValues
{
    std::vector<uint32_t> list;  // ascending; when empty, the range below
    uint32_t min = 0, max = 0, step = 0;

    bool takes(uint32_t dpi) const;
    uint32_t lowest() const { return list.empty() ? min : list.front(); }
    uint32_t highest() const { return list.empty() ? max : list.back(); }
};

struct Stage
{
    uint32_t x = 0, y = 0;
    bool enabled = true;
    std::string color;  // "#rrggbb" where the mouse keeps stage colours
};

struct Led
{
    uint8_t type = hxcontract::kLedTypeOther;
    std::vector<uint8_t> modes;  // LedMode values
    uint8_t mode = hxcontract::kLedOff;
    std::array<uint8_t, 3> color{};
    uint8_t depth = hxcontract::kDepthRgb;
    uint32_t brightness = 0, brightnessMax = 255;
    uint32_t duration = 0, durationMax = 10000;  // milliseconds
};

struct Profile
{
    std::string name;
    bool enabled = true;
    bool active = false;
    bool canDisable = false;
    uint32_t rate = 0;  // Hz
    std::vector<uint32_t> rates;
    bool separateXY = false;
    DpiValues dpi;
    int minStages = 1;  // the most is the number of stages
    std::vector<Stage> stages;
    int activeStage = 0;
    uint8_t lift = 0;  // millimetres; 0 where the mouse has no such setting
    std::vector<Button> buttons;
    std::vector<Led> leds;

    int enabledStages() const;
};

// What the mouse offers beyond its profiles' shape.
struct Features
{
    bool lift = false;
    bool stageColors = false;
    bool dataReports = false;
    bool onboardModes = false;    // each profile keeps its own settings on the mouse
    bool renameProfiles = false;  // a profile's name can be changed
    bool macrosOnMouse = false;   // the client's macro slots live on the mouse itself
    // What the mouse cannot hold (macros, lift-off, colours) is kept on
    // this computer; false: only until the program quits (no home folder).
    bool hostStore = true;
    std::vector<uint8_t> dpiActions;   // of a DPI button
    std::vector<uint8_t> modeActions;  // of a mode button (and a given mode where modeTarget)
    bool modeTarget = false;
    std::vector<uint8_t> specials;
    int macroEvents = 0;  // the longest macro a button plays
    int longestWait = 0;  // its longest wait, ms
};

struct Device
{
    std::string name;
    std::string picture = "generic";  // "demo": the demo mouse's own drawing
    Features features;
    std::vector<Profile> profiles;

    // The active profile's index (the first when none says it is).
    int activeProfile() const;
};

}  // namespace mouse
