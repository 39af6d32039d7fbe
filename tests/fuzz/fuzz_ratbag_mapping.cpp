// The ratbag library's readings of bytes from outside it, on hostile
// content: the host's file of a mouse (any bytes), and what the client
// writes (a DPI block, button records, macro slots in the memory, where the
// fuzzed bytes land as well as at the start). Each reading either refuses
// or gives what the daemon can take: values from the mouse's lists, macros
// within the daemon's length, records that read back as themselves.

#include "mouse/description.h"
#include "ratbag/button_functions.h"
#include "ratbag/fixed_map.h"
#include "ratbag/mouse_view.h"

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
    p.reportRates = {125, 1000};
    const std::vector<uint32_t> list = {400, 800, 1200, 1600, 3200};
    for (int i = 0; i < 4; ++i) {
        Resolution r;
        r.x = r.y = list[size_t(i)];
        r.active = i == 1;
        r.dpiList = list;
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

    // The fuzzed bytes as the client's memory: at its start, and at the
    // first macro slots, where the reading of macros begins.
    const size_t taken = std::min<size_t>(size, kMemorySize - kMacroBase);
    std::memcpy(host.memory.data(), data, std::min<size_t>(size, kMacroBase));
    std::memcpy(host.memory.data() + kMacroBase, data, taken);
    for (int slot = 0; slot < kMacroSlots; ++slot) {
        Refusal refusal = kRefusedNothing;
        const auto events = macroEventsFromSlot(host.macroSlot(slot), 1 + slot % 4, &refusal);
        if (events.size() > size_t(kMaxMacroEvents)
            || (refusal != kRefusedNothing && !events.empty()))
            std::abort();
    }

    Profile profile = sampleProfile();
    if (size >= size_t(kDpiBlockSize)) {
        for (bool canDisable : {false, true}) {
            mouse::Change change;
            Refusal refusal = kRefusedNothing;
            if (!changeFromDpiBlock(profile, canDisable, data, nullptr, &change, &refusal))
                continue;
            for (const mouse::StageChange& s : change.stages)
                if (s.index < 0 || size_t(s.index) >= profile.resolutions.size())
                    std::abort();
        }
    }
    for (size_t at = 0; at + 4 <= std::min<size_t>(size, 128); at += 4) {
        Refusal refusal = kRefusedNothing;
        const mouse::Record record{data[at], data[at + 1], data[at + 2], data[at + 3]};
        const ButtonMapping m = mappingFor(record, profile.buttons[0].actionTypes, host, &refusal);
        if (refusal == kRefusedNothing && m.macro.size() > size_t(kMaxMacroEvents))
            std::abort();
        profile.buttons[at / 4 % profile.buttons.size()].mapping = m;
        mouse::OtherFunction other;
        recordOf(m, nullptr, host, &other);
    }
    // The whole mouse as the page would read it, and back.
    Device device;
    device.profiles = {profile};
    device.profiles[0].active = true;
    mouse::Device read;
    std::string error;
    if (!mouse::readDescription(mouse::describe(viewOf(device, host, 1)), &read, &error))
        std::abort();
    return 0;
}
