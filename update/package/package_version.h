#pragma once
// The order of package versions: dotted parts compared one by one, numbers
// as numbers ("1.10" after "1.9"), other parts as text, a missing part as 0
// ("1.0" equals "1"). The client installs only a package newer than what it
// has, so an old signed package cannot be replayed to roll it back.

#include <QString>

// Negative, zero or positive as `a` is older than, the same as or newer than `b`.
int compareVersions(const QString& a, const QString& b);
// `candidate` is newer than `installed`; an empty `installed` counts as "0".
inline bool isNewerVersion(const QString& candidate, const QString& installed)
{
    return compareVersions(candidate, installed) > 0;
}
