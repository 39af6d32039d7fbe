#include "update/package/package_version.h"

#include <QStringList>

int compareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.trimmed().split(QLatin1Char('.'));
    const QStringList right = b.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
        const QString l =
            i < left.size() && !left.at(i).isEmpty() ? left.at(i) : QStringLiteral("0");
        const QString r =
            i < right.size() && !right.at(i).isEmpty() ? right.at(i) : QStringLiteral("0");
        bool lNumber = false, rNumber = false;
        const qulonglong ln = l.toULongLong(&lNumber);
        const qulonglong rn = r.toULongLong(&rNumber);
        if (lNumber && rNumber) {
            if (ln != rn)
                return ln < rn ? -1 : 1;
        } else if (lNumber != rNumber) {
            return lNumber ? 1 : -1;  // "1.1" is after "1.beta"
        } else if (const int c = QString::compare(l, r)) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}
