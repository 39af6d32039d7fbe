#include "update/package/package_signature.h"

#include <QBuffer>
#include <QIODevice>

#include <sodium.h>

#include <cstring>

namespace {

const char kMagic[4] = {'T', 'S', 'G', '3'};
constexpr int kSignatureOffset = 4;
constexpr int kKindOffset = 68;  // the signed part starts here
constexpr int kVersionOffset = kKindOffset + kPackageKindSize;
constexpr qint64 kPiece = 1 << 20;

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

static_assert(kSignatureSize == crypto_sign_BYTES, "an Ed25519 signature");
static_assert(kPackagePublicKeySize == crypto_sign_PUBLICKEYBYTES, "an Ed25519 public key");

PackageHeader readPackageHeader(const QByteArray& package)
{
    if (package.size() <= kPackageHeaderSize)
        return PackageHeader();
    return {field(package, kKindOffset, kPackageKindSize),
            field(package, kVersionOffset, kPackageVersionSize)};
}

bool verifyPackageSignature(QIODevice& device, const QByteArray& publicKey)
{
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || sodium_init() < 0)
        return false;
    const QByteArray head = device.read(kKindOffset);
    if (head.size() != kKindOffset || std::memcmp(head.constData(), kMagic, sizeof kMagic) != 0)
        return false;
    crypto_sign_state state;
    crypto_sign_init(&state);
    qint64 signedBytes = 0;
    QByteArray piece(int(kPiece), Qt::Uninitialized);
    for (;;) {
        const qint64 got = device.read(piece.data(), kPiece);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(piece.constData()),
                           static_cast<unsigned long long>(got));
        signedBytes += got;
    }
    // The header's fields and at least one byte of the package.
    if (signedBytes <= kPackageHeaderSize - kKindOffset)
        return false;
    unsigned char signature[crypto_sign_BYTES];
    std::memcpy(signature, head.constData() + kSignatureOffset, crypto_sign_BYTES);
    return crypto_sign_final_verify(&state, signature,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()))
           == 0;
}

bool verifyPackageSignature(const QByteArray& package, const QByteArray& publicKey)
{
    QBuffer buffer;
    buffer.setData(package);
    return buffer.open(QIODevice::ReadOnly) && verifyPackageSignature(buffer, publicKey);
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
    crypto_sign_state state;
    crypto_sign_init(&state);
    crypto_sign_update(&state,
                       reinterpret_cast<const unsigned char*>(package.constData() + kKindOffset),
                       static_cast<unsigned long long>(package.size() - kKindOffset));
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_final_create(&state, signature, nullptr,
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
    package.replace(kSignatureOffset, crypto_sign_BYTES,
                    QByteArray(reinterpret_cast<const char*>(signature), crypto_sign_BYTES));
    return true;
}

QByteArray signDetached(const QByteArray& context, const QByteArray& bytes,
                        const QByteArray& secretKey)
{
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES || sodium_init() < 0)
        return QByteArray();
    const QByteArray message = context + bytes;
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

bool verifyDetached(const QByteArray& context, const QByteArray& bytes, const QByteArray& signature,
                    const QByteArray& publicKey)
{
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES
        || sodium_init() < 0)
        return false;
    const QByteArray message = context + bytes;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(message.constData()),
               static_cast<unsigned long long>(message.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData()))
           == 0;
}
