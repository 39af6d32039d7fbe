#pragma once
// What every device library of this family says to its client, the
// simulated mouse's and the ratbag one's alike: the notification codes and
// how often each change is raised, the filter words a mouse answers to, and
// the properties with their sizes in bytes.

#include <cstdint>

namespace hxprotocol {

// Notification codes raised on the event callback. A library raises every
// arrival and every removal five times over, and its clients pass one of
// every five notifications on: any five in a row hold exactly one that goes
// through, so each change reaches the client once, whatever came before it.
constexpr uint32_t kArrival = 0x0001;
constexpr uint32_t kRemoval = 0x0002;
constexpr int kNotificationsPerChange = 5;

// The filter words a mouse of this family answers to.
constexpr uint32_t kFilterWord0 = 0xFFA00001;
constexpr uint32_t kFilterWord1 = 0xFFAA0001;

enum PropertyId : int {
    kPropFirmwareInfo = 0x01,  // read-only
    kPropActiveMode = 0x02,
    kPropDpiStages = 0x10,
    kPropReportRate = 0x11,
    kPropLiftOff = 0x12,
    kPropButtonMap = 0x13,
    // Read-only, made when read: what the mouse can do, why the last write
    // was refused, and the library's own state (readable without a device).
    kPropCapabilities = 0x20,
    kPropLastRefusal = 0x21,
    kPropLibraryState = 0x22,
};

// Every mouse holds five modes and 64 KiB of memory for the client, whose
// macro area the client lays out in slots of this size.
constexpr int kModeCount = 5;
constexpr int kMemorySize = 0x10000;
constexpr int kMacroSlotSize = 0x400;

constexpr int kButtonCount = 8;
constexpr int kMaxDpiStages = 8;
constexpr int kFirmwareInfoSize = 8;
constexpr int kDpiBlockSize = 2 + kMaxDpiStages * 5;  // count, active, then 5 bytes a stage
constexpr int kButtonMapSize = kButtonCount * 4;      // kind and three values a button
constexpr int kCapabilitiesSize = 24;

}  // namespace hxprotocol
