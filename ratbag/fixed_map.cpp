#include "ratbag/fixed_map.h"

#include <algorithm>
#include <cstdio>

namespace hxratbag {
namespace {

const uint32_t kRates[] = {125, 250, 500, 1000};

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

void putLe16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v & 0xff);
    p[1] = uint8_t((v >> 8) & 0xff);
}

bool contains(const std::vector<uint32_t>& list, uint32_t v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

std::array<uint8_t, kFirmwareInfoSize> firmwareInfo(const Device& device)
{
    std::array<uint8_t, kFirmwareInfoSize> info{};
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(device.firmware.c_str(), "%u.%u.%u", &major, &minor, &patch);
    info[0] = uint8_t(major);
    info[1] = uint8_t(minor);
    info[2] = uint8_t(patch);
    if (!device.profiles.empty()) {
        const Profile& p = device.profiles[size_t(device.activeProfile())];
        info[3] = uint8_t(std::min<size_t>(p.buttons.size(), 255));
        info[4] = uint8_t(std::min<size_t>(p.resolutions.size(), kMaxDpiStages));
        putLe16(&info[5], p.dpiList().empty() ? 0 : p.dpiList().back() / 100);
    }
    return info;
}

std::array<uint8_t, kCapabilitiesSize> capabilities(const Device& device, bool canDisableStages)
{
    std::array<uint8_t, kCapabilitiesSize> caps{};
    caps[kCapsAtLayout] = kCapsLayout;
    if (device.profiles.empty())
        return caps;
    const Profile& p = device.profiles[size_t(device.activeProfile())];
    caps[kCapsAtButtons] = uint8_t(std::min<size_t>(p.buttons.size(), kButtonCount));
    caps[kCapsAtModes] = uint8_t(std::min<size_t>(device.profiles.size(), kModeCount));
    bool macros = false, keys = false;
    for (const Button& b : p.buttons) {
        macros = macros || contains(b.actionTypes, kActionMacro);
        keys = keys || contains(b.actionTypes, kActionKey) || contains(b.actionTypes, kActionMacro);
    }
    // Lift-off, stage colours, data reports and switching to a given mode
    // are not among what ratbagd offers.
    caps[kCapsAtFlags] =
        uint8_t((macros ? 1 << kCapsFlagMacros : 0) | (keys ? 1 << kCapsFlagKeys : 0)
                | (canDisableStages ? 1 << kCapsFlagStageCount : 0)
                | (p.reportRates.size() > 1 ? 1 << kCapsFlagRate : 0));
    const std::vector<uint32_t>& list = p.dpiList();
    if (!list.empty()) {
        putLe16(&caps[kCapsAtDpiMin], list.front());
        putLe16(&caps[kCapsAtDpiMax], list.back());
        // An even step, or 0 for a list without one.
        uint32_t step = list.size() > 1 ? list[1] - list[0] : 0;
        for (size_t i = 1; i < list.size(); ++i)
            if (list[i] - list[i - 1] != step)
                step = 0;
        putLe16(&caps[kCapsAtDpiStep], step);
    }
    for (uint32_t hz : p.reportRates)
        if (rateCode(hz))
            caps[kCapsAtRates] |= uint8_t(1 << (rateCode(hz) - 1));
    const uint8_t stages = uint8_t(std::min<size_t>(p.resolutions.size(), kMaxDpiStages));
    caps[kCapsAtMinStages] = canDisableStages ? 1 : stages;
    caps[kCapsAtMaxStages] = stages;
    putLe16(&caps[kCapsAtMacroEvents], macros ? kMaxMacroEvents : 0);
    putLe16(&caps[kCapsAtLongestWait], macros ? kMaxLongestWaitMs : 0);
    caps[kCapsAtOnboardModes] = 1;  // each mode is an onboard profile, with its own settings
    return caps;
}

std::array<uint8_t, kDpiBlockSize> dpiBlock(const Profile& profile, const HostMode& host)
{
    std::array<uint8_t, kDpiBlockSize> block{};
    int count = 0, active = 0;
    for (size_t i = 0; i < profile.resolutions.size() && i < size_t(kMaxDpiStages); ++i) {
        const Resolution& r = profile.resolutions[i];
        uint8_t* stage = &block[2 + i * 5];
        putLe16(stage, r.x);
        std::copy(host.colors[i].begin(), host.colors[i].end(), stage + 2);
        if (!r.disabled)
            count = int(i) + 1;
        if (r.active)
            active = int(i);
    }
    block[0] = uint8_t(std::max(count, 1));
    block[1] = uint8_t(active);
    return block;
}

bool changeFromDpiBlock(const Profile& profile, bool canDisableStages, const uint8_t* block,
                        const uint8_t* lastRead, mouse::Change* change, Refusal* refusal)
{
    *refusal = kRefusedNothing;
    const int stages = int(std::min<size_t>(profile.resolutions.size(), kMaxDpiStages));
    const int count = block[0], active = block[1];
    if (count < 1 || count > kMaxDpiStages || active >= count) {
        *refusal = kRefusedValue;
        return false;
    }
    if (count > stages || (count < stages && !canDisableStages)) {
        *refusal = kRefusedNotAvailable;
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t dpi = le16(block + 2 + i * 5);
        const Resolution& r = profile.resolutions[size_t(i)];
        const bool changed = lastRead ? dpi != le16(lastRead + 2 + i * 5) : dpi != r.x;
        // One DPI for X and Y: a stage with them apart keeps its Y unless
        // the client changed the stage.
        if (changed && (dpi != r.x || dpi != r.y))
            change->stages.push_back({i, dpi, dpi, std::nullopt});
    }
    int enabled = 0;
    for (int i = 0; i < stages; ++i)
        if (!profile.resolutions[size_t(i)].disabled)
            enabled = i + 1;
    if (count != enabled)
        change->stageCount = count;
    const bool activeChanged = lastRead ? active != lastRead[1] : true;
    if (activeChanged && !profile.resolutions[size_t(active)].active)
        change->activeStage = active;
    return true;
}

void changeFromButtonBlock(const Profile& profile, const uint8_t* records, const uint8_t* lastRead,
                           mouse::Change* change)
{
    // Records past the mouse's buttons have no button to go to.
    const size_t count = std::min<size_t>(profile.buttons.size(), kButtonCount);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = records + i * 4;
        if (lastRead && std::equal(record, record + 4, lastRead + i * 4))
            continue;  // the client did not change it
        change->buttons.push_back({int(i), {record[0], record[1], record[2], record[3]}});
    }
}

int rateCode(uint32_t hz)
{
    for (int i = 0; i < 4; ++i)
        if (kRates[i] == hz)
            return i + 1;
    return 0;
}

uint32_t rateHz(int code)
{
    return code >= 1 && code <= 4 ? kRates[code - 1] : 0;
}

}  // namespace hxratbag
