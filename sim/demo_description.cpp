#include "sim/demo_description.h"

#include "mouse/description.h"

namespace hxsim {
namespace {

const uint32_t kRates[] = {125, 250, 500, 1000};

int rateCode(uint32_t hz)
{
    for (int i = 0; i < 4; ++i)
        if (kRates[i] == hz)
            return i + 1;
    return 0;
}

std::vector<uint8_t> property(const Mouse& m, int id)
{
    const auto it = m.properties.find(id);
    return it == m.properties.end() ? std::vector<uint8_t>(size_t(propertySize(id)), 0)
                                    : it->second;
}

mouse::Profile demoProfile(const Mouse& m)
{
    mouse::Profile p;
    const std::vector<uint8_t> dpi = property(m, kPropDpiStages);
    const std::vector<uint8_t> buttons = property(m, kPropButtonMap);
    const int rate = property(m, kPropReportRate)[0];
    p.rates.assign(std::begin(kRates), std::end(kRates));
    p.rate = rate >= 1 && rate <= 4 ? kRates[rate - 1] : 1000;
    p.dpi.min = 100;
    p.dpi.max = 26000;
    p.dpi.step = 50;
    for (int i = 0; i < kMaxDpiStages; ++i) {
        const uint8_t* s = &dpi[size_t(2 + i * 5)];
        mouse::Stage stage;
        stage.x = stage.y = uint32_t(s[0] | (s[1] << 8));
        stage.enabled = i < dpi[0];
        stage.color = mouse::colorText({s[2], s[3], s[4]});
        p.stages.push_back(stage);
    }
    p.activeStage = dpi[1];
    p.lift = property(m, kPropLiftOff)[0];
    for (int i = 0; i < kButtonCount; ++i) {
        mouse::Button b;
        for (uint8_t k = 0; k < kButtonKindCount; ++k)
            b.kinds.push_back(k);
        for (int j = 0; j < 4; ++j)
            b.record[size_t(j)] = buttons[size_t(i * 4 + j)];
        p.buttons.push_back(b);
    }
    return p;
}

}  // namespace

mouse::Device describeDemo(const Mouse& m)
{
    mouse::Device d;
    d.name = m.identity.deviceId;
    d.picture = "demo";
    mouse::Features& f = d.features;
    f.lift = f.stageColors = f.dataReports = f.macrosOnMouse = f.modeTarget = true;
    f.dpiActions = {kDpiUp, kDpiDown, kDpiCycleUp};
    f.modeActions = {kModeNext};
    f.macroEvents = (kMacroSlotSize - kMacroHeaderSize) / kMacroItemSize;
    f.longestWait = kMaxLongestWaitMs;
    const mouse::Profile settings = demoProfile(m);
    const int active = property(m, kPropActiveMode)[0];
    for (int i = 0; i < kModeCount; ++i) {
        d.profiles.push_back(settings);
        d.profiles.back().active = i == active;
    }
    return d;
}

int applyToDemo(Mouse& m, const mouse::Change& change)
{
    if (change.activate && property(m, kPropActiveMode)[0] != change.profile) {
        const int status = notify(m, 1, uint8_t(change.profile));
        if (status != kOk)
            return status;
    }
    std::vector<uint8_t> dpi = property(m, kPropDpiStages);
    const std::vector<uint8_t> dpiBefore = dpi;
    if (change.stageCount)
        dpi[0] = uint8_t(*change.stageCount);
    if (change.activeStage)
        dpi[1] = uint8_t(*change.activeStage);
    for (const mouse::StageChange& s : change.stages) {
        uint8_t* stage = &dpi[size_t(2 + s.index * 5)];
        if (s.x) {
            stage[0] = uint8_t(*s.x & 0xff);
            stage[1] = uint8_t(*s.x >> 8);
        }
        std::array<uint8_t, 3> rgb{};
        if (s.color && mouse::parseColor(*s.color, &rgb))
            std::copy(rgb.begin(), rgb.end(), stage + 2);
    }
    // An active stage beyond a lowered count follows it down, as the page
    // would have it.
    if (dpi[1] >= dpi[0])
        dpi[1] = uint8_t(dpi[0] - 1);
    if (dpi != dpiBefore) {
        const int status = writeProperty(m, kPropDpiStages, dpi.data(), int(dpi.size()));
        if (status != kOk)
            return status;
    }
    if (change.rate) {
        const uint8_t code = uint8_t(rateCode(*change.rate));
        const int status = writeProperty(m, kPropReportRate, &code, 1);
        if (status != kOk)
            return status;
    }
    if (change.lift) {
        const int status = writeProperty(m, kPropLiftOff, &*change.lift, 1);
        if (status != kOk)
            return status;
    }
    if (!change.buttons.empty()) {
        std::vector<uint8_t> map = property(m, kPropButtonMap);
        for (const mouse::ButtonChange& b : change.buttons)
            std::copy(b.record.begin(), b.record.end(), map.begin() + b.index * 4);
        const int status = writeProperty(m, kPropButtonMap, map.data(), int(map.size()));
        if (status != kOk)
            return status;
    }
    return kOk;
}

}  // namespace hxsim
