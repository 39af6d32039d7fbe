#pragma once
// The keys of the client's two key languages in Linux's key codes, which
// ratbagd speaks: the virtual-key codes a recorded macro holds (with the
// "extended" flag that tells the right Ctrl from the left, the keypad's
// Enter from the main one), and the HID usages with modifier bits of a
// button that sends a key. Each way round; 0 where a key has no
// equivalent, which the caller refuses instead of dropping the key.

namespace hxratbag {

int linuxKeyFromVirtualKey(int virtualKey, bool extended);
// False when the key is none the client records.
bool virtualKeyFromLinuxKey(int linuxKey, int* virtualKey, bool* extended);

int linuxKeyFromHidUsage(int usage);
int hidUsageFromLinuxKey(int linuxKey);

// The HID modifier bits, low to high: left Ctrl, Shift, Alt, GUI, then the
// right ones; the Linux key of bit `bit` (0 to 7).
int linuxKeyFromModifierBit(int bit);
// The bit of a modifier key, or -1 for any other key.
int modifierBitFromLinuxKey(int linuxKey);

}  // namespace hxratbag
