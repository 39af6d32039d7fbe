#pragma once
// The device library's entries as the client holds them: pointers to the
// call shapes every library of the family defines (contract/hx_abi.h).

#include "contract/hx_abi.h"

using DeviceEventCallback = HxDeviceEventCallback;
using DeviceDataCallback = HxDeviceDataCallback;

using HxDevicesFn = HxDevicesEntry*;
using HxOnDeviceEventFn = HxOnDeviceEventEntry*;
using HxOnDeviceDataFn = HxOnDeviceDataEntry*;
using HxReadFn = HxReadEntry*;
using HxWriteFn = HxWriteEntry*;
using HxNotifyFn = HxNotifyEntry*;
using HxDescribeFn = HxDescribeEntry*;
using HxApplyFn = HxApplyEntry*;
// Entries held for firmware updates and diagnostics; never called.
using HxHeldFn = HxHeldEntry*;
