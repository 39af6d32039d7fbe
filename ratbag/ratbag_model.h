#pragma once
// One mouse as ratbagd shows it, as far as this library uses it: the
// device, its onboard profiles, each profile's resolutions (DPI stages) and
// buttons. Object paths name each part on the bus.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hxratbag {

// A button's action types and the specials this library uses.
enum ActionType : uint32_t {
    kActionNone = 0,
    kActionButton = 1,
    kActionSpecial = 2,
    kActionKey = 3,
    kActionMacro = 4,
};
constexpr uint32_t kSpecialBase = 1u << 30;
constexpr uint32_t kSpecialResolutionCycleUp = kSpecialBase + 7;
constexpr uint32_t kSpecialResolutionUp = kSpecialBase + 9;
constexpr uint32_t kSpecialResolutionDown = kSpecialBase + 10;
constexpr uint32_t kSpecialProfileCycleUp = kSpecialBase + 13;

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
    uint32_t dpi = 0;
    bool active = false;
    bool isDefault = false;
    bool disabled = false;  // API 2 only
};

struct Button
{
    std::string path;
    ButtonMapping mapping;
    std::vector<uint32_t> actionTypes;
};

struct Profile
{
    std::string path;
    bool active = false;
    uint32_t reportRate = 0;
    std::vector<uint32_t> reportRates;
    // The values every resolution of the profile may take, ascending.
    std::vector<uint32_t> dpiList;
    std::vector<Resolution> resolutions;
    std::vector<Button> buttons;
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
