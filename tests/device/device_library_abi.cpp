// The client's entries (device/devices_handler.h) and the simulated mouse
// library's exports (sim/hx_api.h) both come from the one declaration of
// the call shapes, contract/hx_abi.h; this file only compiles, and stops the
// build when either side declares an entry of its own shape, which the
// dynamic loader would never notice. The ratbag library defines its exports
// against the same declarations (ratbag/ratbag_exports.cpp).

#include "device/devices_handler.h"
#include "sim/hx_api.h"

#include <type_traits>

namespace {

#define TESK_SAME_ENTRY(name, Entry)                                                               \
    static_assert(                                                                                 \
        std::is_same_v<decltype(::name),                                                           \
                       Entry> && std::is_same_v<decltype(devices_handler::name), Entry*>,          \
        #name ": the client's or the library's shape differs from contract/hx_abi.h")

TESK_SAME_ENTRY(hxDevices, HxDevicesEntry);
TESK_SAME_ENTRY(hxOnDeviceEvent, HxOnDeviceEventEntry);
TESK_SAME_ENTRY(hxonDeviceData, HxOnDeviceDataEntry);
TESK_SAME_ENTRY(hxRead, HxReadEntry);
TESK_SAME_ENTRY(hxWrite, HxWriteEntry);
TESK_SAME_ENTRY(hxReadProp, HxReadEntry);
TESK_SAME_ENTRY(hxWriteProp, HxWriteEntry);
TESK_SAME_ENTRY(hxNotify, HxNotifyEntry);
TESK_SAME_ENTRY(hxDescribe, HxDescribeEntry);
TESK_SAME_ENTRY(hxApply, HxApplyEntry);
TESK_SAME_ENTRY(hxDeviceExist, HxHeldEntry);
TESK_SAME_ENTRY(hxAsk, HxHeldEntry);
TESK_SAME_ENTRY(hxReset, HxHeldEntry);
TESK_SAME_ENTRY(hxScriptOut, HxHeldEntry);
TESK_SAME_ENTRY(hxIDWrite, HxHeldEntry);
TESK_SAME_ENTRY(hxRebootRom, HxHeldEntry);
TESK_SAME_ENTRY(hxFinishUpdateRom, HxHeldEntry);
TESK_SAME_ENTRY(hxCheckRom, HxHeldEntry);
TESK_SAME_ENTRY(hxBornRom, HxHeldEntry);
TESK_SAME_ENTRY(hxEraseRom, HxHeldEntry);

#undef TESK_SAME_ENTRY

}  // namespace
