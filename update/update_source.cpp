#include "update/update_source.h"

#include "update/package/package_signature.h"

#include <QUrl>

bool UpdateSource::configured() const
{
    return publicKey.size() == kPackagePublicKeySize;
}

QString chooseServiceBase(const QString& builtIn, const QString& overridden)
{
    if (overridden.isEmpty())
        return builtIn;
    const QString scheme = QUrl(overridden, QUrl::StrictMode).scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ? overridden
                                                                               : builtIn;
}
