#pragma once
// The double-click times the page offers, one rule for the native side and
// the page (which gets the table in "getMouseSettings"): twelve positions,
// 970 ms down to 200 ms in steps of 70 ms (970 − 70 × position).

#include <QVector>

constexpr int kDoubleClickPositions = 12;

// The time at `position`, or -1 for a position outside 0 to 11.
int doubleClickTime(int position);
// The position whose time is nearest `ms`.
int doubleClickPosition(int ms);
// Every time, by position.
QVector<int> doubleClickTimes();
