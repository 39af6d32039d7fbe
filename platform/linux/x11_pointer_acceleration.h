#pragma once
// The page's pointer speeds 1..20 on the X server's core pointer control,
// which multiplies the part of a movement past its threshold by the
// fraction numerator/denominator, and starts at 2/1. The factor is 2 plus
// the speed's place on the desktops' -1..1 scale (pointer_speed_scale.h):
// speed 1 moves the pointer as far as the mouse (1/1), 10 is X's own default
// (2/1), 20 three times as far (3/1). Each speed has its own fraction, so
// a value read back rounds to the speed it came from, and any fraction
// another program set reads as the nearest speed.

#include "platform/pointer_speed_scale.h"

#include <algorithm>
#include <numeric>
#include <optional>

struct XPointerAcceleration
{
    int numerator = 2;
    int denominator = 1;
};

// Written in lowest terms, so 10 is X's own 2/1 exactly.
inline XPointerAcceleration speedToXAcceleration(int speed)
{
    speed = std::clamp(speed, 1, 20);
    // 2 + (speed - 10) / 9 up to the default, 2 + (speed - 10) / 10 above it.
    const int numerator = speed <= 10 ? speed + 8 : speed + 10;
    const int denominator = speed <= 10 ? 9 : 10;
    const int common = std::gcd(numerator, denominator);
    return {numerator / common, denominator / common};
}

// Nothing for a fraction the server could not have (a denominator of 0 or
// less).
inline std::optional<int> xAccelerationToSpeed(int numerator, int denominator)
{
    if (denominator <= 0)
        return std::nullopt;
    return unitToSpeed(static_cast<double>(numerator) / denominator - 2.0);
}
