#include "update/update_source.h"

#include "base/logging.h"
#include "update/package/package_signature.h"

#include <QHostAddress>
#include <QUrl>

// The name this part's log lines carry.
constexpr char kLogSource[] = "updatesystem";

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return (address.toIPv4Address() >> 24) == 127;
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return address == QHostAddress(QHostAddress::LocalHostIPv6);
    return false;
}

}  // namespace

bool UpdateSource::configured() const
{
    return publicKey.size() == kPackagePublicKeySize && !serviceBase.isEmpty();
}

bool isUsableServiceAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // QUrl lower-cases the scheme and the host, and writes an IPv4 address
    // in its one dotted form ("127.1" is 127.0.0.1), as it will connect.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

QString chooseServiceBase(const QString& builtIn, const QString& overridden)
{
    const QString fallback = isUsableServiceAddress(builtIn) ? builtIn : QString();
    if (overridden.isEmpty() || isUsableServiceAddress(overridden))
        return overridden.isEmpty() ? fallback : overridden;
    LOG_WARNING_AS(
        kLogSource,
        QStringLiteral("TESK_UPDATE_SERVICE=%1 refused: only https, or http to this "
                       "machine; %2")
            .arg(overridden, fallback.isEmpty()
                                 ? QStringLiteral("updates are off")
                                 : QStringLiteral("using the built-in %1").arg(fallback)));
    return fallback;
}
