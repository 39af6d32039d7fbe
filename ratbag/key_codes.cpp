#include "ratbag/key_codes.h"

#include <linux/input-event-codes.h>

namespace hxratbag {
namespace {

struct VirtualKeyEntry
{
    int virtualKey;
    bool extended;
    int linuxKey;
};

// Every key the client's recorder gives a code (as the keyboard hook names
// them), apart from the letters, digits and function keys, which follow in
// runs. Where the same code comes plain and extended, both are listed.
const VirtualKeyEntry kVirtualKeys[] = {
    {0x08, false, KEY_BACKSPACE},
    {0x09, false, KEY_TAB},
    {0x0C, false, KEY_KP5},  // the keypad's middle key without NumLock
    {0x0D, false, KEY_ENTER},
    {0x0D, true, KEY_KPENTER},
    {0x13, false, KEY_PAUSE},
    {0x03, true, KEY_BREAK},
    {0x14, false, KEY_CAPSLOCK},
    {0x1B, false, KEY_ESC},
    {0x20, false, KEY_SPACE},
    {0x21, true, KEY_PAGEUP},
    {0x22, true, KEY_PAGEDOWN},
    {0x23, true, KEY_END},
    {0x24, true, KEY_HOME},
    {0x25, true, KEY_LEFT},
    {0x26, true, KEY_UP},
    {0x27, true, KEY_RIGHT},
    {0x28, true, KEY_DOWN},
    {0x2C, true, KEY_SYSRQ},
    {0x2D, true, KEY_INSERT},
    {0x2E, true, KEY_DELETE},
    // the same navigation codes from the keypad with NumLock off
    {0x21, false, KEY_KP9},
    {0x22, false, KEY_KP3},
    {0x23, false, KEY_KP1},
    {0x24, false, KEY_KP7},
    {0x25, false, KEY_KP4},
    {0x26, false, KEY_KP8},
    {0x27, false, KEY_KP6},
    {0x28, false, KEY_KP2},
    {0x2D, false, KEY_KP0},
    {0x2E, false, KEY_KPDOT},
    {0x5B, true, KEY_LEFTMETA},
    {0x5C, true, KEY_RIGHTMETA},
    {0x5D, true, KEY_COMPOSE},
    {0x5F, true, KEY_SLEEP},
    {0x6A, false, KEY_KPASTERISK},
    {0x6B, false, KEY_KPPLUS},
    {0x6C, false, KEY_KPCOMMA},
    {0x6D, false, KEY_KPMINUS},
    {0x6E, false, KEY_KPDOT},
    {0x6F, true, KEY_KPSLASH},
    {0x90, true, KEY_NUMLOCK},
    {0x91, false, KEY_SCROLLLOCK},
    {0xA0, false, KEY_LEFTSHIFT},
    {0xA1, false, KEY_RIGHTSHIFT},
    {0xA2, false, KEY_LEFTCTRL},
    {0xA3, true, KEY_RIGHTCTRL},
    {0xA4, false, KEY_LEFTALT},
    {0xA5, true, KEY_RIGHTALT},
    {0xA6, true, KEY_BACK},
    {0xA7, true, KEY_FORWARD},
    {0xA8, true, KEY_REFRESH},
    {0xA9, true, KEY_STOP},
    {0xAA, true, KEY_SEARCH},
    {0xAB, true, KEY_BOOKMARKS},
    {0xAC, true, KEY_HOMEPAGE},
    {0xAD, true, KEY_MUTE},
    {0xAE, true, KEY_VOLUMEDOWN},
    {0xAF, true, KEY_VOLUMEUP},
    {0xB0, true, KEY_NEXTSONG},
    {0xB1, true, KEY_PREVIOUSSONG},
    {0xB2, true, KEY_STOPCD},
    {0xB3, true, KEY_PLAYPAUSE},
    {0xB4, true, KEY_MAIL},
    {0xBA, false, KEY_SEMICOLON},
    {0xBB, false, KEY_EQUAL},
    {0xBC, false, KEY_COMMA},
    {0xBD, false, KEY_MINUS},
    {0xBE, false, KEY_DOT},
    {0xBF, false, KEY_SLASH},
    {0xC0, false, KEY_GRAVE},
    {0xDB, false, KEY_LEFTBRACE},
    {0xDC, false, KEY_BACKSLASH},
    {0xDD, false, KEY_RIGHTBRACE},
    {0xDE, false, KEY_APOSTROPHE},
    {0xE2, false, KEY_102ND},
};

// Linux numbers the letters by their place on the keyboard, not in order.
const int kLetters[26] = {
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
};
const int kDigits[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
const int kKeypadDigits[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                               KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
const int kFunctionKeys[24] = {
    KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,  KEY_F7,  KEY_F8,
    KEY_F9,  KEY_F10, KEY_F11, KEY_F12, KEY_F13, KEY_F14, KEY_F15, KEY_F16,
    KEY_F17, KEY_F18, KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24,
};

// HID keyboard usages (page 7) in order from 0x04, as far as a button's key
// function reaches; 0 where the usage has no key.
const int kHidUsages[] = {
    KEY_A,
    KEY_B,
    KEY_C,
    KEY_D,
    KEY_E,
    KEY_F,
    KEY_G,
    KEY_H,
    KEY_I,
    KEY_J,
    KEY_K,
    KEY_L,
    KEY_M,
    KEY_N,
    KEY_O,
    KEY_P,
    KEY_Q,
    KEY_R,
    KEY_S,
    KEY_T,
    KEY_U,
    KEY_V,
    KEY_W,
    KEY_X,
    KEY_Y,
    KEY_Z,
    KEY_1,
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    KEY_0,  // 0x1E to 0x27
    KEY_ENTER,
    KEY_ESC,
    KEY_BACKSPACE,
    KEY_TAB,
    KEY_SPACE,
    KEY_MINUS,
    KEY_EQUAL,
    KEY_LEFTBRACE,
    KEY_RIGHTBRACE,
    KEY_BACKSLASH,
    KEY_BACKSLASH /* non-US # */,
    KEY_SEMICOLON,
    KEY_APOSTROPHE,
    KEY_GRAVE,
    KEY_COMMA,
    KEY_DOT,
    KEY_SLASH,
    KEY_CAPSLOCK,  // 0x28 to 0x39
    KEY_F1,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_F11,
    KEY_F12,  // 0x3A to 0x45
    KEY_SYSRQ,
    KEY_SCROLLLOCK,
    KEY_PAUSE,
    KEY_INSERT,
    KEY_HOME,
    KEY_PAGEUP,
    KEY_DELETE,
    KEY_END,
    KEY_PAGEDOWN,
    KEY_RIGHT,
    KEY_LEFT,
    KEY_DOWN,
    KEY_UP,  // 0x46 to 0x52
    KEY_NUMLOCK,
    KEY_KPSLASH,
    KEY_KPASTERISK,
    KEY_KPMINUS,
    KEY_KPPLUS,
    KEY_KPENTER,
    KEY_KP1,
    KEY_KP2,
    KEY_KP3,
    KEY_KP4,
    KEY_KP5,
    KEY_KP6,
    KEY_KP7,
    KEY_KP8,
    KEY_KP9,
    KEY_KP0,
    KEY_KPDOT,  // 0x53 to 0x63
    KEY_102ND,
    KEY_COMPOSE,
    KEY_POWER,
    KEY_KPEQUAL,  // 0x64 to 0x67
    KEY_F13,
    KEY_F14,
    KEY_F15,
    KEY_F16,
    KEY_F17,
    KEY_F18,
    KEY_F19,
    KEY_F20,
    KEY_F21,
    KEY_F22,
    KEY_F23,
    KEY_F24,  // 0x68 to 0x73
};
constexpr int kFirstHidUsage = 0x04;
constexpr int kHidUsageCount = int(sizeof kHidUsages / sizeof kHidUsages[0]);

const int kModifiers[8] = {KEY_LEFTCTRL,  KEY_LEFTSHIFT,  KEY_LEFTALT,  KEY_LEFTMETA,
                           KEY_RIGHTCTRL, KEY_RIGHTSHIFT, KEY_RIGHTALT, KEY_RIGHTMETA};

}  // namespace

int linuxKeyFromVirtualKey(int virtualKey, bool extended)
{
    if (virtualKey >= 0x41 && virtualKey <= 0x5A)
        return kLetters[virtualKey - 0x41];
    if (virtualKey >= 0x30 && virtualKey <= 0x39)
        return kDigits[virtualKey - 0x30];
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return kKeypadDigits[virtualKey - 0x60];
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return kFunctionKeys[virtualKey - 0x70];
    // The plain and the extended form where both are known; else either.
    int either = 0;
    for (const VirtualKeyEntry& e : kVirtualKeys) {
        if (e.virtualKey != virtualKey)
            continue;
        if (e.extended == extended)
            return e.linuxKey;
        either = either ? either : e.linuxKey;
    }
    return either;
}

bool virtualKeyFromLinuxKey(int linuxKey, int* virtualKey, bool* extended)
{
    *extended = false;
    for (int i = 0; i < 26; ++i)
        if (kLetters[i] == linuxKey)
            return *virtualKey = 0x41 + i, true;
    for (int i = 0; i < 10; ++i) {
        if (kDigits[i] == linuxKey)
            return *virtualKey = 0x30 + i, true;
        if (kKeypadDigits[i] == linuxKey)
            return *virtualKey = 0x60 + i, true;
    }
    for (int i = 0; i < 24; ++i)
        if (kFunctionKeys[i] == linuxKey)
            return *virtualKey = 0x70 + i, true;
    for (const VirtualKeyEntry& e : kVirtualKeys) {
        if (e.linuxKey == linuxKey) {
            *virtualKey = e.virtualKey;
            *extended = e.extended;
            return true;
        }
    }
    return false;
}

int linuxKeyFromHidUsage(int usage)
{
    const int at = usage - kFirstHidUsage;
    return at >= 0 && at < kHidUsageCount ? kHidUsages[at] : 0;
}

int hidUsageFromLinuxKey(int linuxKey)
{
    for (int i = 0; i < kHidUsageCount; ++i)
        if (kHidUsages[i] == linuxKey)
            return kFirstHidUsage + i;
    return 0;
}

int linuxKeyFromModifierBit(int bit)
{
    return bit >= 0 && bit < 8 ? kModifiers[bit] : 0;
}

int modifierBitFromLinuxKey(int linuxKey)
{
    for (int bit = 0; bit < 8; ++bit)
        if (kModifiers[bit] == linuxKey)
            return bit;
    return -1;
}

}  // namespace hxratbag
