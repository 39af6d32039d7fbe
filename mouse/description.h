#pragma once
// A mouse's description: the model written as the JSON the page reads
// (contract/README.md has the format), and read back from that JSON, which
// is also what a shape file for the simulated mouse holds.

#include "mouse/model.h"

#include <string>

namespace mouse {

std::string describe(const Device& device);

// Reads a description (or a shape file) into `device`; false, with the
// reason in `error`, for anything that is not one: a wrong type, a missing
// member, a value out of its range, more than the contract's limits.
bool readDescription(const std::string& text, Device* device, std::string* error);

// Model helpers shared by describing and reading.
bool parseColor(const std::string& text, std::array<uint8_t, 3>* rgb);
std::string colorText(const std::array<uint8_t, 3>& rgb);

}  // namespace mouse
