#pragma once
// The fixed map's property blocks (the demo mouse's shape: eight stages of
// one DPI, eight buttons, five modes) made from ratbagd's model, and a
// block written by the client turned into a change of the active profile,
// so the property road and the change road send the same calls. Pure
// functions, tested as tables without a bus.

#include "mouse/change.h"
#include "ratbag/host_mouse.h"
#include "ratbag/ratbag_model.h"

#include <array>
#include <cstdint>

namespace hxratbag {

std::array<uint8_t, kFirmwareInfoSize> firmwareInfo(const Device& device);
std::array<uint8_t, kCapabilitiesSize> capabilities(const Device& device, bool canDisableStages);

std::array<uint8_t, kDpiBlockSize> dpiBlock(const Profile& profile, const HostMode& host);

// The change a DPI block asks for: only what differs from the block the
// client last read (so a stale stage is never put back over another
// program's change). False with a refusal for a block the mouse cannot take.
bool changeFromDpiBlock(const Profile& profile, bool canDisableStages, const uint8_t* block,
                        const uint8_t* lastRead, mouse::Change* change, Refusal* refusal);
// The same for the button block: the records that differ from those read.
void changeFromButtonBlock(const Profile& profile, const uint8_t* records, const uint8_t* lastRead,
                           mouse::Change* change);

// Report rates: the client's codes 1 to 4 for 125, 250, 500 and 1000 Hz.
int rateCode(uint32_t hz);
uint32_t rateHz(int code);

}  // namespace hxratbag
