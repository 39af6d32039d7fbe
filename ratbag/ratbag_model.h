#pragma once
// One mouse as ratbagd shows it, object by object: the device, its onboard
// profiles, each profile's resolutions (DPI stages), buttons and LEDs. Object
// paths name each part on the bus; every field is the daemon's own value,
// as last read or as a signal said.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hxratbag {

// A button's action types, as the daemon numbers them.
enum ActionType : uint32_t {
    kActionNone = 0,
    kActionButton = 1,
    kActionSpecial = 2,
    kActionKey = 3,
    kActionMacro = 4,
    kActionUnknown = 1000,  // what API 1 reads back for a disabled button, or a key
};
// The daemon's specials: this base plus 1 (double-click) to 18 (battery level).
constexpr uint32_t kSpecialBase = 1u << 30;
constexpr uint32_t kSpecialUnknown = kSpecialBase;
constexpr uint32_t kSpecialResolutionCycleUp = kSpecialBase + 7;
constexpr uint32_t kSpecialResolutionCycleDown = kSpecialBase + 8;
constexpr uint32_t kSpecialResolutionUp = kSpecialBase + 9;
constexpr uint32_t kSpecialResolutionDown = kSpecialBase + 10;
constexpr uint32_t kSpecialResolutionAlternate = kSpecialBase + 11;
constexpr uint32_t kSpecialResolutionDefault = kSpecialBase + 12;
constexpr uint32_t kSpecialProfileCycleUp = kSpecialBase + 13;
constexpr uint32_t kSpecialProfileCycleDown = kSpecialBase + 14;
constexpr uint32_t kSpecialProfileUp = kSpecialBase + 15;
constexpr uint32_t kSpecialProfileDown = kSpecialBase + 16;
constexpr uint32_t kSpecialLast = kSpecialBase + 18;

// A profile's capability: it can be switched off.
constexpr uint32_t kProfileCanDisable = 102;

// A macro event as it travels: 1 press, 2 release (with a Linux key code),
// 3 wait (in milliseconds).
enum MacroEventType : uint32_t {
    kMacroPress = 1,
    kMacroRelease = 2,
    kMacroWait = 3,
};
using MacroEvent = std::pair<uint32_t, uint32_t>;

struct ButtonMapping
{
    uint32_t type = kActionNone;
    uint32_t value = 0;             // the button, special or key
    std::vector<MacroEvent> macro;  // for kActionMacro

    bool operator==(const ButtonMapping& o) const
    {
        return type == o.type && value == o.value && macro == o.macro;
    }
    bool operator!=(const ButtonMapping& o) const { return !(*this == o); }
};

struct Resolution
{
    std::string path;
    uint32_t x = 0, y = 0;
    bool separateXY = false;  // the daemon's value is (uu), X and Y apart
    bool active = false;
    bool isDefault = false;
    bool disabled = false;          // API 2 only
    bool canDisable = false;        // the daemon has IsDisabled (API 2)
    std::vector<uint32_t> dpiList;  // the values it takes, ascending
};

struct Button
{
    std::string path;
    ButtonMapping mapping;
    std::vector<uint32_t> actionTypes;
};

struct Led
{
    std::string path;
    std::vector<uint32_t> modes;
    uint32_t mode = 0;
    std::array<uint32_t, 3> color{};
    uint32_t depth = 1;
    uint32_t duration = 0;
    uint32_t brightness = 0;
};

struct Profile
{
    std::string path;
    std::string name;
    bool enabled = true;
    bool active = false;
    std::vector<uint32_t> capabilities;
    uint32_t reportRate = 0;
    std::vector<uint32_t> reportRates;  // ascending
    std::vector<Resolution> resolutions;
    std::vector<Button> buttons;
    std::vector<Led> leds;

    // The values every resolution of the profile takes (the first's).
    const std::vector<uint32_t>& dpiList() const
    {
        static const std::vector<uint32_t> none;
        return resolutions.empty() ? none : resolutions.front().dpiList;
    }
};

struct Device
{
    std::string path;
    std::string name;
    std::string model;
    std::string firmware;  // API 2 only
    std::vector<Profile> profiles;

    // The active profile's index (the first when none says it is).
    int activeProfile() const
    {
        for (size_t i = 0; i < profiles.size(); ++i)
            if (profiles[i].active)
                return int(i);
        return 0;
    }
};

}  // namespace hxratbag
