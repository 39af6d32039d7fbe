#pragma once
// The client's view of a mouse (the property blocks and button records the
// page reads and writes) translated to and from ratbagd's model, and what
// ratbagd cannot hold: kept on the host (host_mouse.h). Pure functions, so
// every translation is tested as a table without a bus.

#include "ratbag/host_mouse.h"
#include "ratbag/ratbag_model.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hxratbag {

std::array<uint8_t, kFirmwareInfoSize> firmwareInfo(const Device& device);
std::array<uint8_t, kCapabilitiesSize> capabilities(const Device& device, bool canDisableStages);

std::array<uint8_t, kDpiBlockSize> dpiBlock(const Profile& profile, const HostMode& host);

// What a DPI block asks of the daemon: only what differs from the block the
// client last read (so a stale stage is never put back over another
// program's change), checked against what the mouse offers.
struct DpiPlan
{
    std::vector<std::pair<int, uint32_t>> dpis;  // resolution, value
    std::vector<std::pair<int, bool>> disabled;  // resolution, disabled
    int activate = -1;                           // resolution to make active
    Refusal refusal = kRefusedNothing;
};
DpiPlan planDpi(const Profile& profile, bool canDisableStages, const uint8_t* block,
                const uint8_t* lastRead);

// Report rates: the client's codes 1 to 4 for 125, 250, 500 and 1000 Hz.
int rateCode(uint32_t hz);
uint32_t rateHz(int code);

// A button's 4-byte record (kind, a, b, c) as the client shows it.
std::array<uint8_t, 4> hxButton(const ButtonMapping& mapping, const HostMouse& host);
// The mapping for a record, or a refusal. `actionTypes` are those the
// daemon offers for the button.
ButtonMapping ratbagMapping(const uint8_t* record, const std::vector<uint32_t>& actionTypes,
                            const HostMouse& host, Refusal* refusal);

// A macro slot of the client's memory ("M", count, 4-byte items) as
// events; empty with a refusal when a key has no equivalent or it is too
// long. `repeat` plays it that many times.
std::vector<MacroEvent> macroEventsFromSlot(const uint8_t* slot, int repeat, Refusal* refusal);

}  // namespace hxratbag
