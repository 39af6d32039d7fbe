#include "update/package/package_version.h"

#include <QRegularExpression>

namespace {

// Digits with their leading zeros gone ("007" is "7", "0" stays "0").
QString withoutLeadingZeros(const QString& digits)
{
    int first = 0;
    while (first < digits.size() - 1 && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

bool isNumber(const QString& part)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(part).hasMatch();
}

// Two numbers of any length: the longer is larger, else the text decides.
int compareNumbers(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = QString::compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

bool parsePackageVersion(const QString& text, PackageVersion* version)
{
    static const QRegularExpression form(
        QStringLiteral("^([0-9]+(?:\\.[0-9]+)*)(?:-([0-9A-Za-z]+(?:\\.[0-9A-Za-z]+)*))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    PackageVersion parsed;
    for (const QString& part : m.captured(1).split(QLatin1Char('.')))
        parsed.numbers << withoutLeadingZeros(part);
    while (parsed.numbers.size() > 1 && parsed.numbers.last() == QLatin1String("0"))
        parsed.numbers.removeLast();
    if (m.lastCapturedIndex() >= 2 && !m.captured(2).isEmpty()) {
        for (const QString& part : m.captured(2).split(QLatin1Char('.')))
            parsed.preRelease << (isNumber(part) ? withoutLeadingZeros(part) : part);
    }
    *version = parsed;
    return true;
}

int compareVersions(const PackageVersion& a, const PackageVersion& b)
{
    for (int i = 0; i < qMax(a.numbers.size(), b.numbers.size()); ++i) {
        const QString l = a.numbers.value(i, QStringLiteral("0"));
        const QString r = b.numbers.value(i, QStringLiteral("0"));
        if (const int c = compareNumbers(l, r))
            return c;
    }
    // A release is newer than any of its pre-releases.
    if (a.preRelease.isEmpty() != b.preRelease.isEmpty())
        return a.preRelease.isEmpty() ? 1 : -1;
    for (int i = 0; i < qMin(a.preRelease.size(), b.preRelease.size()); ++i) {
        const QString& l = a.preRelease.at(i);
        const QString& r = b.preRelease.at(i);
        const bool ln = isNumber(l), rn = isNumber(r);
        int c = 0;
        if (ln && rn)
            c = compareNumbers(l, r);
        else if (ln != rn)
            c = ln ? -1 : 1;  // numbers before words
        else
            c = QString::compare(l, r) < 0 ? -1 : (QString::compare(l, r) > 0 ? 1 : 0);
        if (c)
            return c;
    }
    if (a.preRelease.size() != b.preRelease.size())
        return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
    return 0;
}

bool isNewerVersion(const QString& candidate, const QString& installed)
{
    PackageVersion newer, current;
    if (!parsePackageVersion(candidate, &newer))
        return false;
    if (!parsePackageVersion(installed, &current))
        parsePackageVersion(QStringLiteral("0"), &current);
    return compareVersions(newer, current) > 0;
}
