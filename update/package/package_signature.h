#pragma once
// Who made an update package, and for what. The SHA-1 in a package only
// proves that it arrived whole; an Ed25519 signature in the 128 leading
// bytes proves that the maker's key made it, for that kind of package and
// that version. The verifier is given the key it trusts: the program passes
// the one built into it, tests pass their own.
//
// Leading bytes: "TSG3" (4), the 64-byte signature, the kind (12 bytes,
// UTF-8, NUL-padded: "client" or "html"), the version (48 bytes, likewise).
// The signature covers everything from byte 68 on: kind, version and the
// package's bytes. It is libsodium's multi-part Ed25519 (Ed25519ph: the
// bytes are hashed with SHA-512 as they come), so a package is verified as
// it is read, a piece at a time, and never held whole in memory.

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

constexpr int kPackageHeaderSize = 128;
constexpr int kPackageKindSize = 12;
constexpr int kPackageVersionSize = 48;
// An Ed25519 public key is 32 bytes.
constexpr int kPackagePublicKeySize = 32;

// What the signed header says.
struct PackageHeader
{
    QString kind;
    QString version;
};
// The header's kind and version (unverified: check the signature first).
PackageHeader readPackageHeader(const QByteArray& package);

// True when the package read from `device` (from its current position to
// its end, read a piece at a time) was signed with the secret half of
// `publicKey`. A key of any other size than kPackagePublicKeySize trusts
// nothing.
bool verifyPackageSignature(QIODevice& device, const QByteArray& publicKey);
// The same for a package held in memory.
bool verifyPackageSignature(const QByteArray& package, const QByteArray& publicKey);
// Writes kind, version and the signature into the leading bytes; `secretKey`
// is the 64-byte Ed25519 secret key. False when the package is too short,
// the key is wrong, or kind or version do not fit their fields.
bool signPackage(QByteArray& package, const PackageHeader& header, const QByteArray& secretKey);
