#pragma once
// The entry points of the simulated mouse library, declared with the call
// shapes every library of the family has (contract/hx_abi.h).

#include "contract/hx_abi.h"

#define HX_EXPORT __attribute__((visibility("default")))

extern "C" {

HX_EXPORT HxDevicesEntry hxDevices;
HX_EXPORT HxOnDeviceEventEntry hxOnDeviceEvent;
HX_EXPORT HxOnDeviceDataEntry hxonDeviceData;
HX_EXPORT HxReadEntry hxReadProp;
HX_EXPORT HxWriteEntry hxWriteProp;
HX_EXPORT HxReadEntry hxRead;
HX_EXPORT HxWriteEntry hxWrite;
HX_EXPORT HxNotifyEntry hxNotify;
HX_EXPORT HxDescribeEntry hxDescribe;
HX_EXPORT HxApplyEntry hxApply;

// Firmware and diagnostics entries. They exist so a client finds every name;
// the simulated mouse has no firmware to update and answers "not supported".
HX_EXPORT HxHeldEntry hxDeviceExist;
HX_EXPORT HxHeldEntry hxAsk;
HX_EXPORT HxHeldEntry hxReset;
HX_EXPORT HxHeldEntry hxScriptOut;
HX_EXPORT HxHeldEntry hxIDWrite;
HX_EXPORT HxHeldEntry hxRebootRom;
HX_EXPORT HxHeldEntry hxFinishUpdateRom;
HX_EXPORT HxHeldEntry hxCheckRom;
HX_EXPORT HxHeldEntry hxBornRom;
HX_EXPORT HxHeldEntry hxEraseRom;
}
