// The device libraries' exports as a hostile page reaches them: any address,
// any size, any property id, any hardware id, a description buffer of any
// room and a change of any length. Each library is loaded as the client
// loads it and called with a buffer of exactly the size the call names, so
// a check that lets a size or an address through which it should not (an
// overflow of address + size, a size past the largest transfer) reads or
// writes outside it and the sanitizer stops the run.
//
// Input: one byte choosing the library and the call, one choosing the
// hardware id, then the size and the address (or property id) as two
// 32-bit words, then the bytes written.

#include "contract/device_contract.h"
#include "contract/hx_abi.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

struct Library
{
    HxReadEntry* read = nullptr;
    HxWriteEntry* write = nullptr;
    HxReadEntry* readProp = nullptr;
    HxWriteEntry* writeProp = nullptr;
    HxNotifyEntry* notify = nullptr;
    HxDescribeEntry* describe = nullptr;
    HxApplyEntry* apply = nullptr;
    HxDevicesEntry* devices = nullptr;
};

template <typename Entry>
Entry* resolve(void* handle, const char* name)
{
    return reinterpret_cast<Entry*>(dlsym(handle, name));
}

Library load(const char* path)
{
    Library l;
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        std::abort();
    }
    l.read = resolve<HxReadEntry>(handle, "hxRead");
    l.write = resolve<HxWriteEntry>(handle, "hxWrite");
    l.readProp = resolve<HxReadEntry>(handle, "hxReadProp");
    l.writeProp = resolve<HxWriteEntry>(handle, "hxWriteProp");
    l.notify = resolve<HxNotifyEntry>(handle, "hxNotify");
    l.describe = resolve<HxDescribeEntry>(handle, "hxDescribe");
    l.apply = resolve<HxApplyEntry>(handle, "hxApply");
    l.devices = resolve<HxDevicesEntry>(handle, "hxDevices");
    if (!l.read || !l.write || !l.readProp || !l.writeProp || !l.notify || !l.describe || !l.apply
        || !l.devices)
        std::abort();
    return l;
}

Library& library(int which)
{
    static Library simulated = load(HX_SIM_LIBRARY);
    static Library ratbag = load(HX_RATBAG_LIBRARY);
    return which == 0 ? simulated : ratbag;
}

// The hardware id of the first mouse the library lists, read from its list
// block: a 16-bit count, then records with the id as UTF-16 at a fixed place.
std::u16string firstMouse(const Library& l)
{
    constexpr size_t kIdAt = 2 + 1595;
    HxDeviceFilter filter{};
    std::vector<uint8_t> block(64 * 1024);
    l.devices(filter, block.data(), int(block.size()));
    if (!(block[0] | block[1]))
        return u"";
    std::u16string id;
    for (size_t at = kIdAt; at + 1 < kIdAt + 512; at += 2) {
        const char16_t c = char16_t(block[at] | block[at + 1] << 8);
        if (!c)
            break;
        id.push_back(c);
    }
    return id;
}

uint32_t word(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10)
        return 0;
    const int which = data[0] & 1;
    const int call = (data[0] >> 1) % 7;
    Library& l = library(which);
    static const std::u16string mice[2] = {firstMouse(library(0)), firstMouse(library(1))};
    // The listed mouse, a made-up id, or none.
    const std::u16string made(reinterpret_cast<const char16_t*>(data + 10),
                              std::min<size_t>((size - 10) / 2, 8));
    const std::u16string id = data[1] % 3 == 0 ? mice[which] : data[1] % 3 == 1 ? made : u"";
    const int count = int(word(data + 2));
    const int where = int(word(data + 6));
    const uint8_t* payload = data + 10;
    const size_t payloadSize = size - 10;
    const int context = data[1] & 0x80 ? hxcontract::kContext + 1 : hxcontract::kContext;

    // The buffer is exactly as large as the call says, capped where no
    // library may take more; a negative size gets an empty one.
    const size_t room = count < 0 ? 0 : std::min<size_t>(size_t(count), 1 << 20);
    std::vector<uint8_t> buffer(std::max<size_t>(room, 1));
    uint8_t* at = buffer.data();
    std::memcpy(at, payload, std::min(room, payloadSize));
    const bool fits = size_t(count) == room;  // a size past the cap must be refused
    int status = 0;
    switch (call) {
    case 0: status = l.read(id.c_str(), u"", context, at, count, where); break;
    case 1: status = l.write(id.c_str(), u"", context, at, count, where); break;
    case 2: status = l.readProp(id.c_str(), u"", context, at, count, where); break;
    case 3: status = l.writeProp(id.c_str(), u"", context, at, count, where); break;
    case 4: {
        uint8_t scratch[64] = {};
        status = l.notify(id.c_str(), u"", context, uint32_t(where), scratch, count);
        break;
    }
    case 5: {
        int length = 0;
        status = l.describe(id.c_str(), u"", context, reinterpret_cast<char*>(at), count, &length);
        break;
    }
    case 6:
        status = l.apply(id.c_str(), u"", context, reinterpret_cast<const char*>(at), count);
        break;
    }
    // A call that names more than its buffer holds is never carried out.
    if (!fits && status == 0 && call != 4)
        std::abort();
    return 0;
}
