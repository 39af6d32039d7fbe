#include "update/package/package_signature.h"

#include <sodium.h>

#include <cstring>

namespace {

const char kMagic[4] = {'T', 'S', 'G', '2'};
constexpr int kSignatureOffset = 4;
constexpr int kKindOffset = 68;  // the signed part starts here
constexpr int kVersionOffset = kKindOffset + kPackageKindSize;

QString field(const QByteArray& package, int offset, int size)
{
    const QByteArray bytes = package.mid(offset, size);
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

// The field's bytes, NUL-padded; empty when the text does not fit (one NUL
// must remain) or carries a NUL of its own.
QByteArray padded(const QString& text, int size)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() >= size || utf8.contains('\0'))
        return QByteArray();
    return utf8 + QByteArray(size - utf8.size(), '\0');
}

}  // namespace

static_assert(kPackagePublicKeySize == crypto_sign_PUBLICKEYBYTES, "an Ed25519 public key");

PackageHeader readPackageHeader(const QByteArray& package)
{
    if (package.size() <= kPackageHeaderSize)
        return PackageHeader();
    return {field(package, kKindOffset, kPackageKindSize),
            field(package, kVersionOffset, kPackageVersionSize)};
}

bool verifyPackageSignature(const QByteArray& package, const QByteArray& publicKey)
{
    if (package.size() <= kPackageHeaderSize || publicKey.size() != crypto_sign_PUBLICKEYBYTES
        || sodium_init() < 0)
        return false;
    if (std::memcmp(package.constData(), kMagic, sizeof kMagic) != 0)
        return false;
    const auto* signature =
        reinterpret_cast<const unsigned char*>(package.constData() + kSignatureOffset);
    const auto* signedPart =
        reinterpret_cast<const unsigned char*>(package.constData() + kKindOffset);
    return crypto_sign_verify_detached(
               signature, signedPart, size_t(package.size() - kKindOffset),
               reinterpret_cast<const unsigned char*>(publicKey.constData()))
           == 0;
}

bool signPackage(QByteArray& package, const PackageHeader& header, const QByteArray& secretKey)
{
    const QByteArray kind = padded(header.kind, kPackageKindSize);
    const QByteArray version = padded(header.version, kPackageVersionSize);
    if (package.size() <= kPackageHeaderSize || secretKey.size() != crypto_sign_SECRETKEYBYTES
        || kind.isEmpty() || version.isEmpty() || sodium_init() < 0)
        return false;
    package.replace(0, kPackageHeaderSize, QByteArray(kPackageHeaderSize, '\0'));
    package.replace(0, sizeof kMagic, QByteArray(kMagic, sizeof kMagic));
    package.replace(kKindOffset, kPackageKindSize, kind);
    package.replace(kVersionOffset, kPackageVersionSize, version);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr,
                         reinterpret_cast<const unsigned char*>(package.constData() + kKindOffset),
                         size_t(package.size() - kKindOffset),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    package.replace(kSignatureOffset, crypto_sign_BYTES,
                    QByteArray(reinterpret_cast<const char*>(signature), crypto_sign_BYTES));
    return true;
}
