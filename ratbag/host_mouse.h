#pragma once
// What ratbagd cannot hold for a mouse, kept on the host: the lift-off
// distance and the stage colours of each mode, and the client's 64 KiB of
// memory (every mode's settings and the macro slots). One file per mouse
// model in the user's data folder, replaced whole on every change.

#include "contract/device_contract.h"

#include <array>
#include <cstdint>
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
};

struct HostMouse
{
    std::array<HostMode, kModeCount> modes{};
    std::vector<uint8_t> memory = std::vector<uint8_t>(kMemorySize, 0);

    const uint8_t* macroSlot(int slot) const
    {
        return slot >= 0 && slot < kMacroSlots ? memory.data() + kMacroBase + slot * kMacroSlotSize
                                               : nullptr;
    }
};

// Where a model's file lives: $XDG_DATA_HOME/tesk/ratbag (or
// ~/.local/share/tesk/ratbag), named after the model.
std::string hostMouseFile(const std::string& model);
// A missing or damaged file reads as a mouse fresh from the factory.
HostMouse loadHostMouse(const std::string& file);
// Written to a temporary file and renamed over the old one.
bool saveHostMouse(const std::string& file, const HostMouse& mouse);

}  // namespace hxratbag
