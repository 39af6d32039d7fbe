#pragma once
// The update package file: 128 leading bytes (the signature), the SHA-1 of
// everything from byte 148 on, the 5-byte LZMA properties, the payload
// length (32-bit little-endian) and the raw LZMA1 payload. The payload is
// Qt data-stream text: the version, a file count, then per file its name
// (first path component dropped on unpacking), size and bytes.

#include "update/package/package_signature.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

constexpr int kPackageMinimumSize = 157;
// A payload larger than this is refused before anything is allocated.
constexpr qint64 kMaxPayloadSize = qint64(1) << 30;
// A package file larger than this is refused unread (the downloader stops
// at 512 MiB already).
constexpr qint64 kMaxPackageFileSize = qint64(1) << 30;

using PackageFiles = QList<QPair<QString, QByteArray>>;

// The whole package file of `kind` ("client" or "html"), signed with
// `secretKey` (64-byte Ed25519 key) for that kind and `version`.
QByteArray buildPackage(const QString& kind, const QString& version, const PackageFiles& files,
                        const QByteArray& secretKey);
// The payload alone, as the package carries it before compression.
QByteArray packagePayload(const QString& version, const PackageFiles& files);
// A package around an arbitrary payload (tests use it for damaged payloads),
// its header signed for `kind` and `version`.
QByteArray wrapPayload(const QString& kind, const QString& version, const QByteArray& payload,
                       const QByteArray& secretKey);

// What the client asked for: a package of this kind, newer than the
// version of that kind it has installed.
struct PackageExpectation
{
    QString kind;
    QString installedVersion;
    // The public key the package must be signed with (32 bytes).
    QByteArray trustedKey;
};

// Why a package was not unpacked: it is not what was asked for (damaged,
// not signed with the key, not of the kind, not newer), or it is, but the
// disk would not take it (full, or the folder cannot be written).
enum class UnpackFailure { Refused, CannotWrite };

// Unpacks the package file at `packagePath` into `kindFolder` + "/ready"
// (through "/temp"), and deletes the package file, or, with `keepAs`,
// moves it there (a client package that an elevated install will check
// again: update/package/elevated_install.h). On failure `error`
// holds the message to log ("" for the failures that have none), `failure`
// (when given) says which kind it was, and nothing is left outside the temp
// folder. The package must be signed by the secret half of the expected
// key, for the expected kind, with a version newer than the installed one
// (the payload's version must be the signed one).
bool unpackPackageFile(const QString& packagePath, const QString& kindFolder,
                       const PackageExpectation& expected, QString* version, QString* error,
                       UnpackFailure* failure = nullptr, const QString& keepAs = QString());

// A payload name as a path below the temp folder: the first component
// dropped, empty and "." parts skipped, and refused (empty result) when it
// would leave the folder or names no file.
QString packageRelativePath(const QString& name);
