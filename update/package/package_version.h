#pragma once
// The order of package versions. A version is dotted numbers with an
// optional pre-release after a "-": "1.0.1", "2.10", "1.0.1-rc.1".
//   - Numbers compare as numbers of any length ("1.10" after "1.9", a part
//     beyond 64 bits still in order).
//   - Only trailing zeros apart, two versions are the same ("1.0" = "1.0.0").
//   - A pre-release comes before its release ("1.0.1-rc1" < "1.0.1"); two
//     pre-releases compare part by part, numbers as numbers and before
//     words, a longer list after its own beginning ("rc.1" < "rc.1.1").
// The client installs only a package newer than what it has, so an old
// signed package cannot be replayed to roll it back, and it refuses a
// package whose version cannot be read.

#include <QString>
#include <QStringList>

struct PackageVersion
{
    QStringList numbers;     // without leading zeros, trailing ".0" parts dropped
    QStringList preRelease;  // empty for a release
};

// The version `text` names, or false when it is not one (empty, a word, a
// part that is not a number, spaces inside).
bool parsePackageVersion(const QString& text, PackageVersion* version);

// Negative, zero or positive as `a` is older than, the same as or newer
// than `b` (both valid).
int compareVersions(const PackageVersion& a, const PackageVersion& b);

// `candidate` is a valid version newer than `installed`. An empty or
// unreadable `installed` counts as "0": whatever can be read is newer.
bool isNewerVersion(const QString& candidate, const QString& installed);
