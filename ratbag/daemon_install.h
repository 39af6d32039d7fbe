#pragma once
// Whether ratbagd is installed on this machine, for when the system bus
// cannot be asked (a sandbox without it, a broken session): the files its
// packages put down.

namespace hxratbag {

bool daemonInstalled();

}  // namespace hxratbag
