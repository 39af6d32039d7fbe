#pragma once
// Which device library the client loads from its program folder: the
// environment's TESK_DEVICE_LIBRARY, else the configuration's
// "deviceLibrary", else the default of this copy: an installed copy
// configures the mice the user owns (through ratbagd), a copy run from its
// build folder the simulated mouse. Only a plain file name is taken: a name
// with a path (or ".", "..") is refused, and the next in line decides.

#include <QString>

constexpr const char* kDemoDeviceLibrary = "libhx.so";
constexpr const char* kRatbagDeviceLibrary = "libhx-ratbag.so";

struct DeviceLibraryChoice
{
    QString fileName;
    // Why a name given was not taken (empty when none was refused).
    QString refused;
};

bool isPlainLibraryName(const QString& name);
DeviceLibraryChoice chooseDeviceLibrary(const QString& environment, const QString& configured,
                                        bool installedCopy);
// The choice for this process (environment, configuration, copy).
DeviceLibraryChoice currentDeviceLibraryChoice();
