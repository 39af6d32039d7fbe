#pragma once
// The device library's exports as the client resolves them by name, and as
// every library of the family defines them: one declaration for both sides.
// Texts are NUL-terminated UTF-16; a result of 0 means success (the codes
// are the contract's Status). Every call naming a device takes its hardware
// id, a device path (empty except for hxonDeviceData) and the context.

#include <cstdint>

extern "C" {

// The list filter: twenty 32-bit words, passed by value.
struct HxDeviceFilter
{
    uint32_t words[20];
};

// A notification whose low 16 bits are the notification code.
typedef bool (*HxDeviceEventCallback)(uint32_t notification);
// The address of a variable holding the address of an 8-byte data report,
// and a value the client does not use.
typedef bool (*HxDeviceDataCallback)(const uint8_t* const* report, intptr_t unused);

typedef int HxDevicesEntry(HxDeviceFilter filter, uint8_t* block, int size);
typedef int HxOnDeviceEventEntry(const HxDeviceEventCallback* holder);
typedef int HxOnDeviceDataEntry(const char16_t* id, const char16_t* path, int context,
                                const HxDeviceDataCallback* holder);
// hxReadProp / hxRead: a property id or a memory address last.
typedef int HxReadEntry(const char16_t* id, const char16_t* path, int context, uint8_t* buffer,
                        int size, int where);
typedef int HxWriteEntry(const char16_t* id, const char16_t* path, int context, const uint8_t* data,
                         int size, int where);
typedef int HxNotifyEntry(const char16_t* id, const char16_t* path, int context, uint32_t value,
                          uint8_t* scratch, int reserved);
// Firmware and diagnostics entries: resolved by name, never called.
typedef int HxHeldEntry(const char16_t* id, const char16_t* path, int context);

// The mouse as it describes itself (contract/README.md): its description,
// UTF-8 JSON, into `buffer`. `*length` is set to the description's length
// in bytes; when it exceeds `size` nothing is written and the result is
// kBadSize, so the caller asks again with room enough.
typedef int HxDescribeEntry(const char16_t* id, const char16_t* path, int context, char* buffer,
                            int size, int* length);
// One change of one profile (contract/README.md), UTF-8 JSON of `size`
// bytes: checked whole, then carried to the mouse at once. kBadValue when
// it was refused; the property kPropLastRefusal says why.
typedef int HxApplyEntry(const char16_t* id, const char16_t* path, int context, const char* change,
                         int size);
}
