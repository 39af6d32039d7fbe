#pragma once
// One simulated mouse: its onboard property store and its 64 KiB memory,
// with the checks a real device makes before it accepts a request.

#include "contract/device_contract.h"
#include "mouse/model.h"
#include "sim/sim_config.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace hxsim {

// The properties, the client's layout and the result codes
// (contract/device_contract.h). The demo mouse can do everything its fixed
// map holds, never refuses a write it accepted, and is always ready: its
// read-only properties say so.
using namespace hxcontract;

// The demo mouse's button kinds run from 0 (disabled) to 5 (macro); others
// are refused.
constexpr int kButtonKindCount = kKindMacro + 1;

struct Mouse
{
    DeviceIdentity identity;
    bool plugged = true;
    std::map<int, std::vector<uint8_t>> properties;
    std::vector<uint8_t> memory = std::vector<uint8_t>(kMemorySize, 0);
    uint8_t lastNotifyType = 0, lastNotifyData = 0;
    unsigned notifyCount = 0;
    // A mouse of another shape (a shape file) holds its settings here and
    // answers only its description, its changes and its memory.
    std::optional<mouse::Device> shape;
    Refusal refusal = kRefusedNothing;  // why the last change was refused
};

// A mouse straight from the factory.
Mouse factoryMouse(const DeviceIdentity& identity);
using hxcontract::propertySize;

int readProperty(const Mouse& m, int id, uint8_t* buffer, int size);
int writeProperty(Mouse& m, int id, const uint8_t* data, int size);
int readMemory(const Mouse& m, int address, uint8_t* buffer, int size);
int writeMemory(Mouse& m, int address, const uint8_t* data, int size);
// Notification types: 1 switches the active mode to `data`, 2 blinks the
// LED `data` times; any other type is only recorded.
int notify(Mouse& m, uint8_t type, uint8_t data);

}  // namespace hxsim
