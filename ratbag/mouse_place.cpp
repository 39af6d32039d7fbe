#include "ratbag/mouse_place.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace hxratbag {
namespace {

bool allDigits(const std::string& s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// "1-2" or "3-1.4.2": a USB port (bus, then the ports down the hubs).
bool usbPort(const std::string& part)
{
    const size_t dash = part.find('-');
    if (dash == std::string::npos || !allDigits(part.substr(0, dash)))
        return false;
    std::string rest = part.substr(dash + 1);
    size_t at = 0;
    while (at <= rest.size()) {
        const size_t dot = rest.find('.', at);
        const std::string number =
            rest.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (!allDigits(number))
            return false;
        if (dot == std::string::npos)
            return true;
        at = dot + 1;
    }
    return false;
}

}  // namespace

std::string mousePlace(const std::string& devicePath, const std::string& sysfs)
{
    const size_t slash = devicePath.rfind('/');
    const std::string sysname =
        slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
    if (sysname.compare(0, 6, "hidraw") == 0 && allDigits(sysname.substr(6))) {
        const std::string link = sysfs + "/class/hidraw/" + sysname + "/device";
        char resolved[PATH_MAX];
        if (::realpath(link.c_str(), resolved)) {
            // The last USB port on the way down to the device: the one the
            // mouse (or its receiver) is plugged into.
            const std::string path = resolved;
            std::string port;
            size_t at = 0;
            while (at < path.size()) {
                const size_t next = path.find('/', at);
                const std::string part =
                    path.substr(at, next == std::string::npos ? std::string::npos : next - at);
                if (usbPort(part))
                    port = part;
                if (next == std::string::npos)
                    break;
                at = next + 1;
            }
            if (!port.empty())
                return "usb-" + port;
        }
    }
    return sysname;
}

}  // namespace hxratbag
