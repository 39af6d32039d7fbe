// The client's call shapes (device/device_library.h) compiled against the
// simulated mouse library's own declarations (sim/hx_api.h): a change to
// either side that the other does not follow stops the build here instead
// of corrupting a call at run time, where a mismatch goes unnoticed by the
// dynamic loader. The ratbag library defines its exports against the same
// declarations (ratbag/ratbag_exports.cpp), so the compiler holds it to them.

#include "device/device_library.h"
#include "device/devices_handler.h"
#include "sim/hx_api.h"

#include <type_traits>

namespace {

// The library names its own filter struct; the client has one of the same
// layout. Every other type must be the very same on both sides.
template <typename T>
struct AsClientSees
{
    using type = T;
};
template <>
struct AsClientSees<HxDeviceFilter>
{
    using type = DeviceFilter;
};
template <typename R, typename... Args>
struct AsClientSees<R (*)(Args...)>
{
    using type = typename AsClientSees<R>::type (*)(typename AsClientSees<Args>::type...);
};
template <typename T>
struct AsClientSees<const T*>
{
    using type = const typename AsClientSees<T>::type*;
};

template <typename Library, typename Client>
constexpr bool kSameCall = std::is_same_v<typename AsClientSees<Library>::type, Client>;

static_assert(sizeof(HxDeviceFilter) == sizeof(DeviceFilter)
                  && alignof(HxDeviceFilter) == alignof(DeviceFilter)
                  && std::is_trivially_copyable_v<
                      HxDeviceFilter> && std::is_trivially_copyable_v<DeviceFilter>,
              "the filter is passed by value: both sides must lay it out alike");
static_assert(std::is_same_v<HxDeviceEventCallback, DeviceEventCallback>,
              "the notification callback");
static_assert(std::is_same_v<HxDeviceDataCallback, DeviceDataCallback>, "the data report callback");

// Each entry the client calls, with the type of the member it resolves into.
#define TESK_SAME_ENTRY(name)                                                                      \
    static_assert(kSameCall<decltype(&::name), decltype(devices_handler::name)>,                   \
                  #name ": the client's call shape differs from the library's declaration")

TESK_SAME_ENTRY(hxDevices);
TESK_SAME_ENTRY(hxOnDeviceEvent);
TESK_SAME_ENTRY(hxonDeviceData);
TESK_SAME_ENTRY(hxRead);
TESK_SAME_ENTRY(hxWrite);
TESK_SAME_ENTRY(hxReadProp);
TESK_SAME_ENTRY(hxWriteProp);
TESK_SAME_ENTRY(hxNotify);

#undef TESK_SAME_ENTRY

// The held entries are resolved by name and never called: the library only
// has to declare each of them.
#define TESK_HELD_ENTRY(name)                                                                      \
    static_assert(                                                                                 \
        std::is_function_v<                                                                        \
            decltype(::name)> && std::is_same_v<decltype(devices_handler::name), HxHeldFn>,        \
        #name ": held entry")

TESK_HELD_ENTRY(hxDeviceExist);
TESK_HELD_ENTRY(hxAsk);
TESK_HELD_ENTRY(hxReset);
TESK_HELD_ENTRY(hxScriptOut);
TESK_HELD_ENTRY(hxIDWrite);
TESK_HELD_ENTRY(hxRebootRom);
TESK_HELD_ENTRY(hxFinishUpdateRom);
TESK_HELD_ENTRY(hxCheckRom);
TESK_HELD_ENTRY(hxBornRom);
TESK_HELD_ENTRY(hxEraseRom);

#undef TESK_HELD_ENTRY

}  // namespace
