// The ratbag library's readings of bytes from outside it, on hostile
// content: the host's file of a mouse (any bytes), and what the client
// writes (a DPI block, button records, a macro slot in the memory). Each
// reading either refuses or gives what the daemon can take: values from the
// mouse's lists, macros within the daemon's length, records that read back.

#include "ratbag/hx_mapping.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace hxratbag;

namespace {

Profile sampleProfile()
{
    Profile p;
    p.dpiList = {400, 800, 1200, 1600, 3200};
    p.reportRates = {125, 1000};
    for (int i = 0; i < 4; ++i) {
        Resolution r;
        r.dpi = p.dpiList[size_t(i)];
        r.active = i == 1;
        p.resolutions.push_back(r);
    }
    for (int i = 0; i < 8; ++i) {
        Button b;
        b.actionTypes = {kActionNone, kActionButton, kActionSpecial, kActionKey, kActionMacro};
        p.buttons.push_back(b);
    }
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The host's file.
    static const std::string file = [] {
        char folder[] = "/tmp/fuzz_ratbag_XXXXXX";
        return std::string(mkdtemp(folder)) + "/mouse";
    }();
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    HostMouse host = loadHostMouse(file);
    if (host.memory.size() != size_t(kMemorySize))
        std::abort();

    // The fuzzed bytes as the client's memory (the macro slots).
    std::memcpy(host.memory.data(), data, std::min<size_t>(size, kMemorySize));
    for (int slot = 0; slot < kMacroSlots; ++slot) {
        Refusal refusal = kRefusedNothing;
        const auto events = macroEventsFromSlot(host.macroSlot(slot), 1 + slot % 4, &refusal);
        if (events.size() > size_t(kMaxMacroEvents)
            || (refusal != kRefusedNothing && !events.empty()))
            std::abort();
    }

    const Profile profile = sampleProfile();
    if (size >= size_t(kDpiBlockSize)) {
        for (bool canDisable : {false, true}) {
            const DpiPlan plan = planDpi(profile, canDisable, data, nullptr);
            for (const auto& [index, dpi] : plan.dpis)
                if (index < 0 || size_t(index) >= profile.resolutions.size()
                    || std::find(profile.dpiList.begin(), profile.dpiList.end(), dpi)
                           == profile.dpiList.end())
                    std::abort();
        }
    }
    for (size_t at = 0; at + 4 <= std::min<size_t>(size, 128); at += 4) {
        Refusal refusal = kRefusedNothing;
        const ButtonMapping m =
            ratbagMapping(data + at, profile.buttons[0].actionTypes, host, &refusal);
        if (refusal == kRefusedNothing && m.macro.size() > size_t(kMaxMacroEvents))
            std::abort();
        hxButton(m, host);
    }
    return 0;
}
