#include "commands/double_click.h"

#include <QtGlobal>

#include <cmath>

int doubleClickTime(int position)
{
    if (position < 0 || position >= kDoubleClickPositions)
        return -1;
    return 970 - 70 * position;
}

int doubleClickPosition(int ms)
{
    const int nearest = int(std::lround((970.0 - ms) / 70.0));
    return qBound(0, nearest, kDoubleClickPositions - 1);
}

QVector<int> doubleClickTimes()
{
    QVector<int> times;
    for (int position = 0; position < kDoubleClickPositions; ++position)
        times << doubleClickTime(position);
    return times;
}
