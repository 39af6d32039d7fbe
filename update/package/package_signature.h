#pragma once
// Who made an update package (or an answer of the update service), and for
// what. The SHA-1 in a package only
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

// An Ed25519 signature is 64 bytes.
constexpr int kSignatureSize = 64;

// Other things the same key signs (the update service's answers, a few
// kilobytes) carry a detached signature of `context` followed by `bytes`,
// made whole with plain Ed25519 rather than piece by piece as packages are
// (Ed25519ph): the two schemes are kept apart by Ed25519 itself, so neither
// kind of signature ever passes for the other, and the context names what
// is signed, so a signature made for one purpose passes for no other.
// Empty when the key is not a 64-byte secret key.
QByteArray signDetached(const QByteArray& context, const QByteArray& bytes,
                        const QByteArray& secretKey);
// True when `signature` is the secret half of `publicKey`'s signature of
// `context` + `bytes`; a key or signature of the wrong size trusts nothing.
bool verifyDetached(const QByteArray& context, const QByteArray& bytes, const QByteArray& signature,
                    const QByteArray& publicKey);
