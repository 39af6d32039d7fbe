#pragma once
// The page's pointer speeds 1..20 (10 the default) on the -1..1 scale the
// desktops keep (0 their default): 1 to 10 cover -1..0 and 10 to 20 cover
// 0..1, so each end and the default meet, and a value read back rounds to
// the speed it came from.

#include <cmath>

inline double speedToUnit(int speed)
{
    return speed <= 10 ? (speed - 10) / 9.0 : (speed - 10) / 10.0;
}

inline int unitToSpeed(double unit)
{
    if (!(unit >= -1.0))  // also NaN
        return 1;
    if (unit > 1.0)
        return 20;
    return static_cast<int>(std::lround(unit <= 0 ? 10 + unit * 9 : 10 + unit * 10));
}
