#include "ratbag/hx_mapping.h"

#include "ratbag/key_codes.h"

#include <algorithm>
#include <cstdio>

namespace hxratbag {
namespace {

// The client's button kinds.
enum ButtonKind : uint8_t {
    kKindDisabled = 0,
    kKindMouse = 1,
    kKindKey = 2,
    kKindDpi = 3,
    kKindMode = 4,
    kKindMacro = 5,
};
constexpr uint8_t kNextMode = 0xff;
constexpr int kMouseButtons = 5;  // left, right, middle, back, forward

// Macro items in a slot: 1 down, 0 up (virtual key, extended), 2 a delay.
constexpr uint8_t kItemUp = 0, kItemDown = 1, kItemDelay = 2;

const uint32_t kRates[] = {125, 250, 500, 1000};

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

void putLe16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v & 0xff);
    p[1] = uint8_t((v >> 8) & 0xff);
}

bool contains(const std::vector<uint32_t>& list, uint32_t v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

// The press and release events of a key with modifier bits: modifiers down
// in bit order, the key down and up, the modifiers up in reverse.
std::vector<MacroEvent> keyCombination(int modifierBits, int linuxKey)
{
    std::vector<MacroEvent> events;
    for (int bit = 0; bit < 8; ++bit)
        if (modifierBits & (1 << bit))
            events.push_back({kMacroPress, uint32_t(linuxKeyFromModifierBit(bit))});
    events.push_back({kMacroPress, uint32_t(linuxKey)});
    events.push_back({kMacroRelease, uint32_t(linuxKey)});
    for (int bit = 7; bit >= 0; --bit)
        if (modifierBits & (1 << bit))
            events.push_back({kMacroRelease, uint32_t(linuxKeyFromModifierBit(bit))});
    return events;
}

// The modifier bits and key of a macro that is one key combination, as
// keyCombination makes it; false for any other macro.
bool readKeyCombination(const std::vector<MacroEvent>& events, int* bits, int* key)
{
    *bits = 0;
    size_t i = 0;
    while (i < events.size() && events[i].first == kMacroPress
           && modifierBitFromLinuxKey(int(events[i].second)) >= 0)
        *bits |= 1 << modifierBitFromLinuxKey(int(events[i++].second));
    if (i + 2 > events.size() || events[i].first != kMacroPress
        || events[i + 1] != MacroEvent{kMacroRelease, events[i].second})
        return false;
    *key = int(events[i].second);
    return keyCombination(*bits, *key) == events;
}

}  // namespace

std::array<uint8_t, kFirmwareInfoSize> firmwareInfo(const Device& device)
{
    std::array<uint8_t, kFirmwareInfoSize> info{};
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(device.firmware.c_str(), "%u.%u.%u", &major, &minor, &patch);
    info[0] = uint8_t(major);
    info[1] = uint8_t(minor);
    info[2] = uint8_t(patch);
    if (!device.profiles.empty()) {
        const Profile& p = device.profiles[size_t(device.activeProfile())];
        info[3] = uint8_t(std::min<size_t>(p.buttons.size(), 255));
        info[4] = uint8_t(std::min<size_t>(p.resolutions.size(), kMaxDpiStages));
        putLe16(&info[5], p.dpiList.empty() ? 0 : p.dpiList.back() / 100);
    }
    return info;
}

std::array<uint8_t, kCapabilitiesSize> capabilities(const Device& device, bool canDisableStages)
{
    std::array<uint8_t, kCapabilitiesSize> caps{};
    caps[0] = 1;  // layout version
    if (device.profiles.empty())
        return caps;
    const Profile& p = device.profiles[size_t(device.activeProfile())];
    caps[1] = uint8_t(std::min<size_t>(p.buttons.size(), 255));
    caps[2] = uint8_t(std::min<size_t>(device.profiles.size(), kModeCount));
    bool macros = false, keys = false;
    for (const Button& b : p.buttons) {
        macros = macros || contains(b.actionTypes, kActionMacro);
        keys = keys || contains(b.actionTypes, kActionKey) || contains(b.actionTypes, kActionMacro);
    }
    // Lift-off, stage colours, data reports and switching to a given mode
    // are not among what ratbagd offers.
    caps[3] = uint8_t((macros ? 1 << 3 : 0) | (keys ? 1 << 4 : 0) | (canDisableStages ? 1 << 5 : 0)
                      | (p.reportRates.size() > 1 ? 1 << 7 : 0));
    if (!p.dpiList.empty()) {
        putLe16(&caps[4], p.dpiList.front());
        putLe16(&caps[6], p.dpiList.back());
        // An even step, or 0 for a list without one.
        uint32_t step = p.dpiList.size() > 1 ? p.dpiList[1] - p.dpiList[0] : 0;
        for (size_t i = 1; i < p.dpiList.size(); ++i)
            if (p.dpiList[i] - p.dpiList[i - 1] != step)
                step = 0;
        putLe16(&caps[8], step);
    }
    for (uint32_t hz : p.reportRates)
        if (rateCode(hz))
            caps[10] |= uint8_t(1 << (rateCode(hz) - 1));
    const uint8_t stages = uint8_t(std::min<size_t>(p.resolutions.size(), kMaxDpiStages));
    caps[11] = canDisableStages ? 1 : stages;
    caps[12] = stages;
    putLe16(&caps[13], macros ? kMaxMacroEvents : 0);
    putLe16(&caps[15], macros ? kMaxLongestWaitMs : 0);
    caps[17] = 1;  // each mode is an onboard profile, with its own settings
    return caps;
}

std::array<uint8_t, kDpiBlockSize> dpiBlock(const Profile& profile, const HostMode& host)
{
    std::array<uint8_t, kDpiBlockSize> block{};
    int count = 0, active = 0;
    for (size_t i = 0; i < profile.resolutions.size() && i < size_t(kMaxDpiStages); ++i) {
        const Resolution& r = profile.resolutions[i];
        uint8_t* stage = &block[2 + i * 5];
        putLe16(stage, r.dpi);
        std::copy(host.colors[i].begin(), host.colors[i].end(), stage + 2);
        if (!r.disabled)
            count = int(i) + 1;
        if (r.active)
            active = int(i);
    }
    block[0] = uint8_t(std::max(count, 1));
    block[1] = uint8_t(active);
    return block;
}

DpiPlan planDpi(const Profile& profile, bool canDisableStages, const uint8_t* block,
                const uint8_t* lastRead)
{
    DpiPlan plan;
    const int stages = int(std::min<size_t>(profile.resolutions.size(), kMaxDpiStages));
    const int count = block[0], active = block[1];
    if (count < 1 || count > kMaxDpiStages || active >= count) {
        plan.refusal = kRefusedValue;
        return plan;
    }
    if (count > stages || (count < stages && !canDisableStages)) {
        plan.refusal = kRefusedNotAvailable;
        return plan;
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t dpi = le16(block + 2 + i * 5);
        const bool changed = lastRead ? dpi != le16(lastRead + 2 + i * 5)
                                      : dpi != profile.resolutions[size_t(i)].dpi;
        if (!changed || dpi == profile.resolutions[size_t(i)].dpi)
            continue;
        if (!contains(profile.dpiList, dpi)) {
            plan.refusal = kRefusedValue;
            return plan;
        }
        plan.dpis.push_back({i, dpi});
    }
    for (int i = 0; i < stages; ++i) {
        const bool disabled = i >= count;
        if (disabled != profile.resolutions[size_t(i)].disabled)
            plan.disabled.push_back({i, disabled});
    }
    const bool activeChanged = lastRead ? active != lastRead[1] : true;
    if (activeChanged && !profile.resolutions[size_t(active)].active)
        plan.activate = active;
    return plan;
}

int rateCode(uint32_t hz)
{
    for (int i = 0; i < 4; ++i)
        if (kRates[i] == hz)
            return i + 1;
    return 0;
}

uint32_t rateHz(int code)
{
    return code >= 1 && code <= 4 ? kRates[code - 1] : 0;
}

std::array<uint8_t, 4> hxButton(const ButtonMapping& mapping, const HostMouse& host)
{
    switch (mapping.type) {
    case kActionButton:
        if (mapping.value >= 1 && mapping.value <= kMouseButtons)
            return {kKindMouse, uint8_t(mapping.value), 0, 0};
        break;
    case kActionSpecial:
        if (mapping.value == kSpecialResolutionUp)
            return {kKindDpi, 1, 0, 0};
        if (mapping.value == kSpecialResolutionDown)
            return {kKindDpi, 2, 0, 0};
        if (mapping.value == kSpecialResolutionCycleUp)
            return {kKindDpi, 3, 0, 0};
        if (mapping.value == kSpecialProfileCycleUp)
            return {kKindMode, kNextMode, 0, 0};
        break;
    case kActionKey:
        if (const int usage = hidUsageFromLinuxKey(int(mapping.value)))
            return {kKindKey, 0, uint8_t(usage), 0};
        break;
    case kActionMacro: {
        int bits = 0, key = 0;
        if (readKeyCombination(mapping.macro, &bits, &key) && hidUsageFromLinuxKey(key))
            return {kKindKey, uint8_t(bits), uint8_t(hidUsageFromLinuxKey(key)), 0};
        // A macro the client stored: its slot, played as many times as the
        // events repeat it.
        for (int slot = 0; slot < kMacroSlots; ++slot) {
            Refusal refusal = kRefusedNothing;
            const std::vector<MacroEvent> once =
                macroEventsFromSlot(host.macroSlot(slot), 1, &refusal);
            if (once.empty() || mapping.macro.size() % once.size())
                continue;
            const size_t times = mapping.macro.size() / once.size();
            if (times > 255)
                continue;
            if (macroEventsFromSlot(host.macroSlot(slot), int(times), &refusal) == mapping.macro)
                return {kKindMacro, uint8_t(slot), uint8_t(times), 0};
        }
        break;
    }
    default: break;
    }
    // Nothing the client can show (or disabled): it reads as disabled.
    return {kKindDisabled, 0, 0, 0};
}

ButtonMapping ratbagMapping(const uint8_t* record, const std::vector<uint32_t>& actionTypes,
                            const HostMouse& host, Refusal* refusal)
{
    *refusal = kRefusedNothing;
    ButtonMapping m;
    auto offered = [&](uint32_t type) {
        if (contains(actionTypes, type))
            return true;
        *refusal = kRefusedNotAvailable;
        return false;
    };
    const uint8_t a = record[1], b = record[2];
    switch (record[0]) {
    case kKindDisabled: m.type = kActionNone; return m;
    case kKindMouse:
        if (a < 1 || a > kMouseButtons)
            break;
        if (!offered(kActionButton))
            return m;
        m.type = kActionButton;
        m.value = a;
        return m;
    case kKindKey: {
        const int key = linuxKeyFromHidUsage(b);
        if (!key) {
            *refusal = kRefusedKey;
            return m;
        }
        if (a == 0 && contains(actionTypes, kActionKey)) {
            m.type = kActionKey;
            m.value = uint32_t(key);
            return m;
        }
        // With modifiers (or without key functions): a macro of the presses.
        if (!offered(kActionMacro))
            return m;
        m.type = kActionMacro;
        m.macro = keyCombination(a, key);
        return m;
    }
    case kKindDpi:
        if (a < 1 || a > 3)
            break;
        if (!offered(kActionSpecial))
            return m;
        m.type = kActionSpecial;
        m.value = a == 1   ? kSpecialResolutionUp
                  : a == 2 ? kSpecialResolutionDown
                           : kSpecialResolutionCycleUp;
        return m;
    case kKindMode:
        // ratbagd switches to the next profile only, not to a given one.
        if (a != kNextMode) {
            *refusal = kRefusedNotAvailable;
            return m;
        }
        if (!offered(kActionSpecial))
            return m;
        m.type = kActionSpecial;
        m.value = kSpecialProfileCycleUp;
        return m;
    case kKindMacro: {
        if (!offered(kActionMacro))
            return m;
        const uint8_t* slot = host.macroSlot(a);
        if (!slot || slot[0] != kMacroMagic) {
            *refusal = kRefusedValue;
            return m;
        }
        m.macro = macroEventsFromSlot(slot, std::max<int>(b, 1), refusal);
        if (*refusal == kRefusedNothing)
            m.type = kActionMacro;
        return m;
    }
    default: break;
    }
    *refusal = kRefusedValue;
    return m;
}

std::vector<MacroEvent> macroEventsFromSlot(const uint8_t* slot, int repeat, Refusal* refusal)
{
    *refusal = kRefusedNothing;
    std::vector<MacroEvent> once;
    if (!slot || slot[0] != kMacroMagic)
        return once;
    const int count = le16(slot + 1);
    if (3 + count * 4 > kMacroSlotSize) {
        *refusal = kRefusedMacroTooLong;
        return {};
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t* item = slot + 3 + i * 4;
        if (item[0] == kItemDelay) {
            once.push_back({kMacroWait, le16(item + 1)});
            continue;
        }
        if (item[0] != kItemDown && item[0] != kItemUp) {
            *refusal = kRefusedValue;
            return {};
        }
        const int key = linuxKeyFromVirtualKey(item[1], item[2] == 1);
        if (!key) {
            *refusal = kRefusedKey;
            return {};
        }
        once.push_back({item[0] == kItemDown ? kMacroPress : kMacroRelease, uint32_t(key)});
    }
    if (once.empty() || size_t(repeat) * once.size() > size_t(kMaxMacroEvents)) {
        *refusal = once.empty() ? kRefusedValue : kRefusedMacroTooLong;
        return {};
    }
    std::vector<MacroEvent> events;
    for (int r = 0; r < repeat; ++r)
        events.insert(events.end(), once.begin(), once.end());
    return events;
}

}  // namespace hxratbag
