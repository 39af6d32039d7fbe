#pragma once
// Where a mouse is plugged in, as a name that stays while it stays in that
// port: two mice of one model are told apart by it (ratbagd gives no serial
// number). A hidraw device's USB port ("usb-1-2"), read from sysfs; else the
// daemon's own name for the device (a test mouse's).

#include <string>

namespace hxratbag {

// `devicePath`: the daemon's object path of the device; `sysfs`: the
// folder sysfs is mounted on.
std::string mousePlace(const std::string& devicePath, const std::string& sysfs = "/sys");

}  // namespace hxratbag
