#pragma once
// One change of one profile, as the page sends it (contract/README.md): read
// strictly from its JSON, checked whole against the mouse's model before
// anything is sent, and applied to a model (the simulated mouse's shapes;
// the ratbag library plans its calls from it instead).

#include "mouse/model.h"

#include <optional>
#include <string>
#include <vector>

namespace mouse {

struct StageChange
{
    int index = 0;
    std::optional<uint32_t> x, y;
    std::optional<std::string> color;  // "#rrggbb"
};

struct ButtonChange
{
    int index = 0;
    Record record{};
};

struct LedChange
{
    int index = 0;
    std::optional<uint8_t> mode;
    std::optional<std::array<uint8_t, 3>> color;
    std::optional<uint32_t> brightness, duration;
};

struct Change
{
    int profile = 0;
    bool activate = false;
    std::optional<std::string> name;
    std::optional<bool> enabled;
    std::optional<uint32_t> rate;
    std::optional<int> stageCount, activeStage;
    std::vector<StageChange> stages;
    std::optional<uint8_t> lift;
    std::vector<ButtonChange> buttons;
    std::vector<LedChange> leds;

    // Something beyond the profile's activation.
    bool changesSettings() const;
};

bool readChange(const std::string& text, Change* change, std::string* error);

// Why the mouse cannot take the change (kRefusedNothing when it can): every
// part is checked before any is carried out. `macroOk` answers for a macro
// slot and repeat count whether the library can play it (the slot's content
// is the library's).
hxcontract::Refusal check(const Device& device, const Change& change,
                          hxcontract::Refusal (*macroOk)(int slot, int repeat,
                                                         void* context) = nullptr,
                          void* context = nullptr);

// Carries a checked change out on the model.
void apply(Device& device, const Change& change);

// Whether a button record is one the mouse can take at all, by its kinds
// and the device's features (macro content aside).
bool recordAllowed(const Device& device, const Profile& profile, const Button& button,
                   const Record& record);

}  // namespace mouse
