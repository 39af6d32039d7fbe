#pragma once
// What ratbagd cannot hold for a mouse, kept on the host: the lift-off
// distance and the stage colours of each of the fixed map's modes, the
// client's 64 KiB of memory (every mode's settings and the macro slots),
// and per button what only this library knows: that the client disabled it
// (API 1 reads a disabled button back as unknown) and which macro slot it
// plays, how many times. One file per mouse model in the user's data
// folder, replaced whole on every change.

#include "contract/device_contract.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hxratbag {

// The modes, the memory and the property layout the client expects of
// every library of this family.
using namespace hxcontract;

struct HostMode
{
    uint8_t lift = 1;
    std::array<std::array<uint8_t, 3>, kMaxDpiStages> colors{};

    bool operator==(const HostMode& o) const { return lift == o.lift && colors == o.colors; }
    bool operator!=(const HostMode& o) const { return !(*this == o); }
};

// What the client last set a button to, where the daemon cannot say it.
struct ButtonMemory
{
    bool disabled = false;  // the client disabled it
    uint8_t slot = 0xff;    // the macro slot it plays (0xff: none)
    uint8_t repeat = 0;

    bool operator==(const ButtonMemory& o) const
    {
        return disabled == o.disabled && slot == o.slot && repeat == o.repeat;
    }
    bool operator!=(const ButtonMemory& o) const { return !(*this == o); }
};
// By profile and button index: stable while the mouse is unplugged.
using ButtonKey = std::pair<uint8_t, uint8_t>;

struct HostMouse
{
    std::array<HostMode, kModeCount> modes{};
    std::vector<uint8_t> memory = std::vector<uint8_t>(kMemorySize, 0);
    std::map<ButtonKey, ButtonMemory> buttons;

    const uint8_t* macroSlot(int slot) const
    {
        return slot >= 0 && slot < kMacroSlots ? memory.data() + kMacroBase + slot * kMacroSlotSize
                                               : nullptr;
    }
};

// The folder of the records: $XDG_DATA_HOME/tesk/ratbag, else
// .local/share/tesk/ratbag below $HOME, else below the account's home when
// it is the user's own folder; empty without any: the store is off (a
// folder everyone shares would let another user plant or read them).
std::string hostStoreFolder();
// Where one mouse's record lives in `folder`: named after its model and the
// place it is plugged in, so two mice of one model never share one.
// Empty when the folder is (the store is off).
std::string hostMouseFile(const std::string& folder, const std::string& model,
                          const std::string& place);
// The record an older copy kept for every mouse of a model: a mouse that
// has none of its own starts from it.
std::string modelFile(const std::string& folder, const std::string& model);
// A missing or damaged file (or none: the store is off) reads as a mouse
// fresh from the factory.
HostMouse loadHostMouse(const std::string& file);
// Written to a temporary file and renamed over the old one; with the store
// off (no file) nothing is written and the answer is yes.
bool saveHostMouse(const std::string& file, const HostMouse& mouse);

}  // namespace hxratbag
