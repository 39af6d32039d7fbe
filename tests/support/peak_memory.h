#pragma once
// How much memory this process held at most: tests that must show something
// is not read into memory measure the peak around it.

#include <QtGlobal>

// Starts measuring the peak anew; false when the system cannot.
bool resetPeakMemory();
// The most memory held since the last reset, in KiB (VmHWM); -1 when the
// system does not say.
qint64 peakMemoryKiB();
