// The exported entry points, with the simulated library's call shapes: each
// checks the caller's arguments and hands over to the one library instance.

#include "contract/device_contract.h"
#include "ratbag/ratbag_library.h"
#include "sim/hx_api.h"
#include "sim/list_block.h"

using hxratbag::RatbagLibrary;

namespace {

// Requests are only accepted in the transfer context the client uses.
constexpr int kContext = hxcontract::kContext;

std::string idText(const char16_t* id)
{
    return hxsim::utf8FromUtf16(id);
}

}  // namespace

extern "C" {

int hxDevices(HxDeviceFilter filter, uint8_t* block, int size)
{
    return RatbagLibrary::instance().listDevices(filter.words, block, size);
}

int hxOnDeviceEvent(const HxDeviceEventCallback* holder)
{
    RatbagLibrary::instance().setEventCallback(holder ? *holder : nullptr);
    return 0;
}

// ratbagd has no data reports of the mouse's movements.
int hxonDeviceData(const char16_t*, const char16_t*, int, const HxDeviceDataCallback*)
{
    return hxratbag::kNotSupported;
}

int hxReadProp(const char16_t* id, const char16_t*, int context, uint8_t* buffer, int size,
               int property)
{
    if (context != kContext || !buffer)
        return hxratbag::kBadValue;
    return RatbagLibrary::instance().readProperty(idText(id), buffer, size, property);
}

int hxWriteProp(const char16_t* id, const char16_t*, int context, const uint8_t* data, int size,
                int property)
{
    if (context != kContext || !data)
        return hxratbag::kBadValue;
    return RatbagLibrary::instance().writeProperty(idText(id), data, size, property);
}

int hxRead(const char16_t* id, const char16_t*, int context, uint8_t* buffer, int size, int address)
{
    if (context != kContext || !buffer)
        return hxratbag::kBadValue;
    return RatbagLibrary::instance().read(idText(id), buffer, size, address);
}

int hxWrite(const char16_t* id, const char16_t*, int context, const uint8_t* data, int size,
            int address)
{
    if (context != kContext || !data)
        return hxratbag::kBadValue;
    return RatbagLibrary::instance().write(idText(id), data, size, address);
}

int hxNotify(const char16_t* id, const char16_t*, int context, uint32_t value, uint8_t* scratch,
             int)
{
    if (context != kContext)
        return hxratbag::kBadValue;
    return RatbagLibrary::instance().notify(idText(id), value, scratch);
}

int hxDescribe(const char16_t* id, const char16_t*, int context, char* buffer, int size,
               int* length)
{
    if (context != kContext || !buffer || !length || size < 0)
        return hxratbag::kBadValue;
    return RatbagLibrary::instance().describe(idText(id), buffer, size, length);
}

int hxApply(const char16_t* id, const char16_t*, int context, const char* change, int size)
{
    if (context != kContext || !change || size < 0)
        return hxratbag::kBadValue;
    if (size > hxcontract::kMaxChangeBytes)
        return hxratbag::kBadSize;
    return RatbagLibrary::instance().apply(idText(id), std::string(change, size_t(size)));
}

// Firmware and diagnostics: not through ratbagd.
int hxDeviceExist(const char16_t*, const char16_t*, int)
{
    return hxratbag::kNotSupported;
}
int hxAsk(const char16_t*, const char16_t*, int)
{
    return hxratbag::kNotSupported;
}
int hxReset(const char16_t*, const char16_t*, int)
{
    return hxratbag::kNotSupported;
}
int hxScriptOut(const char16_t*, const char16_t*, int)
{
    return hxratbag::kNotSupported;
}
int hxIDWrite(const char16_t*, const char16_t*, int)
{
    return hxratbag::kNotSupported;
}
int hxRebootRom(const char16_t*, const char16_t*, int)
{
    return hxratbag::kNotSupported;
}
int hxFinishUpdateRom(const char16_t*, const char16_t*, int)
{
    return hxratbag::kNotSupported;
}
int hxCheckRom(const char16_t*, const char16_t*, int)
{
    return hxratbag::kNotSupported;
}
int hxBornRom(const char16_t*, const char16_t*, int)
{
    return hxratbag::kNotSupported;
}
int hxEraseRom(const char16_t*, const char16_t*, int)
{
    return hxratbag::kNotSupported;
}
}
