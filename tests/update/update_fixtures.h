#pragma once
// Update packages for tests, signed with the test key pair in keys/.

#include "update/package/update_package.h"

#include <QByteArray>
#include <QString>

namespace fixtures {

// The test secret key (64 bytes).
QByteArray testKey();
// Its public half (32 bytes): the key tests trust in place of the maker's.
QByteArray testPublicKey();
// `size` bytes that LZMA cannot shrink, the same for the same seed.
QByteArray noise(int size, quint32 seed);
// A package of `kind` signed with the test key.
QByteArray package(const QString& kind, const QString& version, const PackageFiles& files);
// A signed package of exactly `size` bytes (its one file sized to fit).
QByteArray packageOfSize(const QString& kind, const QString& version, int size);

}  // namespace fixtures
