#pragma once
// Reads and writes of a device library's memory at addresses and sizes that
// run past its end, wrap around or are negative: each must be refused before
// anything is copied. The buffer is exactly as large as the call says, so a
// check that lets one through shows as a crash under the sanitizers, or as
// bytes written where the mouse had none.

#include "contract/device_contract.h"
#include "device/devices_handler.h"

#include <QString>

#include <vector>

// How many of the calls were carried out (none should be).
inline int callsPastTheEnd(devices_handler& handler, const QString& id, int context)
{
    const struct
    {
        int address;
        int size;
    } cases[] = {
        {0x7ffff900, 2048},  // address + size overflows an int
        {0x7fffffff, 1},
        {-1, 1},
        {-2048, 2048},
        {hxcontract::kMemorySize - 1, 2},  // one byte past the end
        {hxcontract::kMemorySize, 1},
        {0, -1},
        {0, 1 << 20},
    };
    const auto* text = reinterpret_cast<const char16_t*>(id.utf16());
    int carried = 0;
    for (const auto& c : cases) {
        std::vector<uint8_t> buffer(c.size > 0 ? size_t(c.size) : 1, 0x5a);
        if (handler.hxRead(text, u"", context, buffer.data(), c.size, c.address) == 0)
            ++carried;
        if (handler.hxWrite(text, u"", context, buffer.data(), c.size, c.address) == 0)
            ++carried;
    }
    return carried;
}
