// The update package reader on hostile bytes. The first byte picks the mode:
// even, the rest is the whole package file as it arrives from the network
// (header, digest and signature checks); odd, the rest is everything from
// the LZMA properties on, and the harness seals it (SHA-1) and signs it with
// a key of its own as a "client" package of version "2", so the fuzzer gets
// past the signature into the decompression, the payload and the file list.

#include "update/package/package_folder.h"
#include "update/package/package_signature.h"
#include "update/package/update_package.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sodium.h>

#include <cstdint>

namespace {

struct Setting
{
    QTemporaryDir dir;
    QByteArray publicKey;
    QByteArray secretKey;
    Setting()
    {
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        if (sodium_init() < 0 || crypto_sign_keypair(pk, sk) != 0)
            abort();
        publicKey = QByteArray(reinterpret_cast<char*>(pk), sizeof pk);
        secretKey = QByteArray(reinterpret_cast<char*>(sk), sizeof sk);
    }
    QString kindFolder() const { return dir.path() + QStringLiteral("/tupdates/client"); }
};

Setting& setting()
{
    static Setting s;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (8 << 20))
        return 0;
    Setting& s = setting();
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), int(size - 1));
    QByteArray package;
    if (data[0] & 1) {
        package = QByteArray(148, '\0') + rest;
        package.replace(128, 20,
                        QCryptographicHash::hash(package.mid(148), QCryptographicHash::Sha1));
        if (!signPackage(package, {QStringLiteral("client"), QStringLiteral("2")}, s.secretKey))
            return 0;
    } else {
        package = rest;
    }
    QDir().mkpath(s.kindFolder());
    const QString path = s.kindFolder() + QStringLiteral("/client.upd");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(package) != package.size())
        abort();
    file.close();
    QString version, error;
    unpackPackageFile(path, s.kindFolder(),
                      {QStringLiteral("client"), QStringLiteral("1"), s.publicKey}, &version,
                      &error);
    // Nothing may be written outside the kind folder.
    const QStringList entries =
        QDir(s.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (entries != QStringList{QStringLiteral("tupdates")})
        abort();
    deleteFolderSilently(s.kindFolder());
    return 0;
}
