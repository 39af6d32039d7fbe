#include "ratbag/button_functions.h"

#include "ratbag/key_codes.h"

#include <algorithm>

namespace hxratbag {
namespace {

bool contains(const std::vector<uint32_t>& list, uint32_t v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// The DPI and mode actions the client names, as the daemon's specials.
struct SpecialAction
{
    uint8_t kind, a;
    uint32_t special;
};
const SpecialAction kSpecialActions[] = {
    {kKindDpi, kDpiUp, kSpecialResolutionUp},
    {kKindDpi, kDpiDown, kSpecialResolutionDown},
    {kKindDpi, kDpiCycleUp, kSpecialResolutionCycleUp},
    {kKindDpi, kDpiCycleDown, kSpecialResolutionCycleDown},
    {kKindDpi, kDpiAlternate, kSpecialResolutionAlternate},
    {kKindDpi, kDpiDefault, kSpecialResolutionDefault},
    {kKindMode, kModeNext, kSpecialProfileCycleUp},
    {kKindMode, kModePrevious, kSpecialProfileCycleDown},
    {kKindMode, kModeUp, kSpecialProfileUp},
    {kKindMode, kModeDown, kSpecialProfileDown},
};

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

// The macro slot and repeat count whose events a mapping plays: the one the
// client set first, else any slot that matches; false for none.
bool playedSlot(const std::vector<MacroEvent>& macro, const ButtonMemory* memory,
                const HostMouse& host, int* slot, int* times)
{
    Refusal refusal = kRefusedNothing;
    if (memory && memory->slot < kMacroSlots && memory->repeat >= 1
        && macroEventsFromSlot(host.macroSlot(memory->slot), memory->repeat, &refusal) == macro) {
        *slot = memory->slot;
        *times = memory->repeat;
        return true;
    }
    for (int s = 0; s < kMacroSlots; ++s) {
        const std::vector<MacroEvent> once = macroEventsFromSlot(host.macroSlot(s), 1, &refusal);
        if (once.empty() || macro.size() % once.size())
            continue;
        const size_t n = macro.size() / once.size();
        if (n < 1 || n > 255)
            continue;
        if (macroEventsFromSlot(host.macroSlot(s), int(n), &refusal) == macro) {
            *slot = s;
            *times = int(n);
            return true;
        }
    }
    return false;
}

mouse::Record other(mouse::OtherFunction* out, const char* type, uint32_t value = 0)
{
    if (out) {
        *out = mouse::OtherFunction();
        out->type = type;
        out->value = value;
    }
    return {kKindOther, 0, 0, 0};
}

}  // namespace

std::vector<uint8_t> kindsOffered(const std::vector<uint32_t>& actionTypes)
{
    // A button can always be switched off: API 1 has Disable(), API 2 the
    // type none.
    std::vector<uint8_t> kinds = {kKindDisabled};
    if (contains(actionTypes, kActionButton))
        kinds.push_back(kKindMouse);
    if (contains(actionTypes, kActionKey) || contains(actionTypes, kActionMacro))
        kinds.push_back(kKindKey);
    if (contains(actionTypes, kActionSpecial)) {
        kinds.push_back(kKindDpi);
        kinds.push_back(kKindMode);
    }
    if (contains(actionTypes, kActionMacro))
        kinds.push_back(kKindMacro);
    if (contains(actionTypes, kActionSpecial))
        kinds.push_back(kKindSpecial);
    return kinds;
}

mouse::Record recordOf(const ButtonMapping& mapping, const ButtonMemory* memory,
                       const HostMouse& host, mouse::OtherFunction* out)
{
    switch (mapping.type) {
    case kActionNone: return {kKindDisabled, 0, 0, 0};
    case kActionUnknown:
        // API 1 reads a button the client disabled as unknown.
        if (memory && memory->disabled)
            return {kKindDisabled, 0, 0, 0};
        return other(out, "unknown");
    case kActionButton:
        if (mapping.value >= 1 && mapping.value <= 255)
            return {kKindMouse, uint8_t(mapping.value), 0, 0};
        return other(out, "button", mapping.value);
    case kActionSpecial:
        for (const SpecialAction& s : kSpecialActions)
            if (s.special == mapping.value)
                return {s.kind, s.a, 0, 0};
        if (mapping.value > kSpecialUnknown && mapping.value <= kSpecialLast)
            return {kKindSpecial, uint8_t(mapping.value - kSpecialBase), 0, 0};
        return other(out, "unknown");
    case kActionKey:
        if (const int usage = hidUsageFromLinuxKey(int(mapping.value)))
            return {kKindKey, 0, uint8_t(usage), 0};
        return other(out, "key", 0);
    case kActionMacro: {
        int bits = 0, key = 0, slot = 0, times = 0;
        // The slot the client set the button to first: a macro of one key
        // pressed and released is that macro, not a key.
        const bool set = memory && memory->slot < kMacroSlots;
        if (set && playedSlot(mapping.macro, memory, host, &slot, &times))
            return {kKindMacro, uint8_t(slot), uint8_t(times), 0};
        if (readKeyCombination(mapping.macro, &bits, &key) && hidUsageFromLinuxKey(key))
            return {kKindKey, uint8_t(bits), uint8_t(hidUsageFromLinuxKey(key)), 0};
        if (!mapping.macro.empty() && playedSlot(mapping.macro, memory, host, &slot, &times))
            return {kKindMacro, uint8_t(slot), uint8_t(times), 0};
        // A macro made elsewhere: shown with its events, kept as it is.
        if (out) {
            *out = mouse::OtherFunction();
            out->type = "macro";
            for (size_t i = 0; i < mapping.macro.size() && i < size_t(kMaxMacroEvents); ++i) {
                const MacroEvent& e = mapping.macro[i];
                if (e.first == kMacroWait)
                    out->events.push_back({"wait", std::min<uint32_t>(e.second, 65535)});
                else
                    out->events.push_back({e.first == kMacroPress ? "press" : "release",
                                           uint32_t(hidUsageFromLinuxKey(int(e.second)))});
            }
        }
        return {kKindOther, 0, 0, 0};
    }
    default: return other(out, "unknown");
    }
}

ButtonMapping mappingFor(const mouse::Record& record, const std::vector<uint32_t>& actionTypes,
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
    const uint8_t kind = record[0], a = record[1], b = record[2];
    switch (kind) {
    case kKindDisabled: m.type = kActionNone; return m;
    case kKindMouse:
        if (a < 1)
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
    case kKindMode:
        for (const SpecialAction& s : kSpecialActions) {
            if (s.kind != kind || s.a != a)
                continue;
            if (!offered(kActionSpecial))
                return m;
            m.type = kActionSpecial;
            m.value = s.special;
            return m;
        }
        // ratbagd switches to the next or previous profile, not a given one.
        *refusal = kind == kKindMode ? kRefusedNotAvailable : kRefusedValue;
        return m;
    case kKindSpecial:
        if (a < 1 || kSpecialBase + a > kSpecialLast)
            break;
        for (const SpecialAction& s : kSpecialActions)
            if (s.special == kSpecialBase + a)
                return *refusal = kRefusedValue, m;  // a DPI or mode action has its kind
        if (!offered(kActionSpecial))
            return m;
        m.type = kActionSpecial;
        m.value = kSpecialBase + a;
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
    if (kMacroHeaderSize + count * kMacroItemSize > kMacroSlotSize) {
        *refusal = kRefusedMacroTooLong;
        return {};
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t* item = slot + kMacroHeaderSize + i * kMacroItemSize;
        if (item[0] == kMacroItemDelay) {
            once.push_back({kMacroWait, le16(item + 1)});
            continue;
        }
        if (item[0] != kMacroItemDown && item[0] != kMacroItemUp) {
            *refusal = kRefusedValue;
            return {};
        }
        const int key = linuxKeyFromVirtualKey(item[1], item[2] == 1);
        if (!key) {
            *refusal = kRefusedKey;
            return {};
        }
        once.push_back({item[0] == kMacroItemDown ? kMacroPress : kMacroRelease, uint32_t(key)});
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
