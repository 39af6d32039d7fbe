#include "update/package/update_package.h"

#include "update/package/package_folder.h"
#include "update/package/package_signature.h"
#include "update/package/package_version.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <lzma.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The most memory the LZMA decoder may take (the dictionary, mostly);
// packages are made with an 8 MiB dictionary.
constexpr uint64_t kMaxDecoderMemory = uint64_t(256) << 20;
constexpr int kDigestOffset = 128;
constexpr int kPropertiesOffset = 148;
constexpr int kLengthOffset = 153;
constexpr int kPayloadOffset = 157;

// Reads the payload as QDataStream wrote it, checking every length against
// the bytes that are left before anything is allocated.
struct PayloadReader
{
    const QByteArray& data;
    qint64 pos = 0;
    int status = QDataStream::Ok;

    bool need(qint64 n)
    {
        if (status != QDataStream::Ok || n > data.size() - pos) {
            status = QDataStream::ReadPastEnd;
            return false;
        }
        return true;
    }
    quint32 u32()
    {
        if (!need(4))
            return 0;
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + pos);
        pos += 4;
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    }
    QString string()
    {
        const quint32 bytes = u32();
        if (status != QDataStream::Ok || bytes == 0xFFFFFFFFu)
            return QString();
        if (bytes % 2) {
            status = QDataStream::ReadCorruptData;
            return QString();
        }
        if (!need(bytes))
            return QString();
        QString s(int(bytes / 2), Qt::Uninitialized);
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + pos);
        for (int i = 0; i < s.size(); ++i)
            s[i] = QChar(ushort((p[2 * i] << 8) | p[2 * i + 1]));
        pos += bytes;
        return s;
    }
    QByteArray bytes()
    {
        const quint32 n = u32();
        if (status != QDataStream::Ok || n == 0xFFFFFFFFu || !need(n))
            return QByteArray();
        const QByteArray b = data.mid(int(pos), int(n));
        pos += n;
        return b;
    }
};

QByteArray compress(const QByteArray& payload, QByteArray* properties)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_filter encodeProps[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    properties->resize(5);
    lzma_properties_encode(encodeProps, reinterpret_cast<uint8_t*>(properties->data()));
    // The size is known, so no end marker is written.
    options.ext_flags = 0;
    options.ext_size_low = uint32_t(payload.size());
    options.ext_size_high = 0;
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    QByteArray out(int(payload.size() + payload.size() / 2 + 4096), '\0');
    size_t outPos = 0;
    lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(payload.constData()),
                           size_t(payload.size()), reinterpret_cast<uint8_t*>(out.data()), &outPos,
                           size_t(out.size()));
    out.resize(int(outPos));
    return out;
}

// The raw LZMA1 decoder with the 5-byte `properties` and the known length,
// reading the compressed bytes from `in` a piece at a time; an end marker is
// accepted but not required. The output grows as the decoder produces it,
// so a length field that promises more than the compressed bytes hold costs
// nothing. Returns LZMA_OK or the decoder's error.
int decompress(QIODevice& in, const QByteArray& properties, quint32 length, QByteArray* payload)
{
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_ret r = lzma_properties_decode(
        &filters[0], nullptr, reinterpret_cast<const uint8_t*>(properties.constData()), 5);
    if (r != LZMA_OK)
        return r;
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // The properties come from the package: a dictionary larger than the
    // payload is never needed and would let a package ask for gigabytes.
    options->dict_size = std::min<uint32_t>(options->dict_size, std::max<uint32_t>(length, 4096));
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options->ext_size_low = length;
    options->ext_size_high = 0;
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    if (lzma_raw_decoder_memusage(filters) > kMaxDecoderMemory) {
        free(options);
        return LZMA_MEMLIMIT_ERROR;
    }
    lzma_stream stream = LZMA_STREAM_INIT;
    r = lzma_raw_decoder(&stream, filters);
    free(options);
    if (r != LZMA_OK)
        return r;
    payload->clear();
    constexpr int kChunk = 1 << 20;
    QByteArray piece(kChunk, Qt::Uninitialized);
    bool inputEnded = false;
    while (r == LZMA_OK && quint32(payload->size()) < length) {
        if (stream.avail_in == 0 && !inputEnded) {
            const qint64 got = in.read(piece.data(), kChunk);
            if (got <= 0) {
                inputEnded = true;
            } else {
                stream.next_in = reinterpret_cast<const uint8_t*>(piece.constData());
                stream.avail_in = size_t(got);
            }
        }
        const int room = int(std::min<quint32>(kChunk, length - quint32(payload->size())));
        const int before = payload->size();
        payload->resize(before + room);
        stream.next_out = reinterpret_cast<uint8_t*>(payload->data() + before);
        stream.avail_out = size_t(room);
        r = lzma_code(&stream, inputEnded ? LZMA_FINISH : LZMA_RUN);
        payload->resize(before + room - int(stream.avail_out));
        if (r == LZMA_OK && inputEnded && stream.avail_in == 0 && stream.avail_out == size_t(room))
            r = LZMA_DATA_ERROR;  // the input ran out before the promised length
    }
    lzma_end(&stream);
    if (r == LZMA_STREAM_END || (r == LZMA_OK && quint32(payload->size()) == length))
        r = quint32(payload->size()) == length ? LZMA_OK : LZMA_DATA_ERROR;
    return r;
}

// The SHA-1 of everything from `offset` to the end, read a piece at a time.
QByteArray digestFrom(QIODevice& in, qint64 offset)
{
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    if (!in.seek(offset))
        return QByteArray();
    QByteArray piece(1 << 20, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = in.read(piece.data(), piece.size())) > 0)
        sha1.addData(piece.constData(), int(got));
    return got < 0 ? QByteArray() : sha1.result();
}

}  // namespace

QByteArray packagePayload(const QString& version, const PackageFiles& files)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << version << quint32(files.size());
    for (const auto& f : files)
        out << f.first << quint32(f.second.size()) << f.second;
    return payload;
}

QByteArray wrapPayload(const QString& kind, const QString& version, const QByteArray& payload,
                       const QByteArray& secretKey)
{
    QByteArray properties;
    const QByteArray compressed = compress(payload, &properties);
    QByteArray file(kPayloadOffset, '\0');
    file.replace(kPropertiesOffset, 5, properties);
    const quint32 length = quint32(payload.size());
    for (int i = 0; i < 4; ++i)
        file[kLengthOffset + i] = char((length >> (8 * i)) & 0xff);
    file += compressed;
    const QByteArray digest =
        QCryptographicHash::hash(file.mid(kPropertiesOffset), QCryptographicHash::Sha1);
    file.replace(kDigestOffset, 20, digest);
    signPackage(file, {kind, version}, secretKey);
    return file;
}

QByteArray buildPackage(const QString& kind, const QString& version, const PackageFiles& files,
                        const QByteArray& secretKey)
{
    return wrapPayload(kind, version, packagePayload(version, files), secretKey);
}

QString packageRelativePath(const QString& name)
{
    if (name.contains(QChar(0)) || name.contains(QLatin1Char('\\')))
        return QString();
    QStringList parts = name.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return QString();
    parts.removeFirst();
    // Empty and "." parts name the same folder ("pkg//b" and "pkg/./b" are
    // temp/b); ".." would leave it and is refused.
    QStringList kept;
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return QString();
        if (!part.isEmpty() && part != QLatin1String("."))
            kept << part;
    }
    if (kept.isEmpty())
        return QString();  // no file name at all
    const QString relative = kept.join(QLatin1Char('/'));
    // The file system gets the encoded bytes, not the text: a name that does
    // not encode cleanly (a lone surrogate becomes "?" or vanishes) could
    // turn into ".." there. Check what is actually opened.
    const QByteArray encoded = QFile::encodeName(relative);
    if (QFile::decodeName(encoded) != relative)
        return QString();
    for (const QByteArray& part : encoded.split('/'))
        if (part.isEmpty() || part == "." || part == "..")
            return QString();
    return relative;
}

bool unpackPackageFile(const QString& packagePath, const QString& kindFolder,
                       const PackageExpectation& expected, QString* version, QString* error,
                       UnpackFailure* failure, const QString& keepAs)
{
    error->clear();
    UnpackFailure unused;
    UnpackFailure& why = failure ? *failure : unused;
    why = UnpackFailure::Refused;
    // The package is read a piece at a time, never whole: nothing of an
    // unverified download costs more memory than one piece.
    QFile package(packagePath);
    if (!QFileInfo(packagePath).isFile() || !package.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Update Erro: cant read updates file!");
        return false;
    }
    const qint64 size = package.size();
    if (size <= kPackageMinimumSize)
        return false;
    if (size > kMaxPackageFileSize) {
        *error = QStringLiteral("Update Error: package of %1 bytes refused").arg(size);
        return false;
    }
    const QByteArray file = package.read(kPayloadOffset);  // everything before the payload
    if (file.size() != kPayloadOffset) {
        *error = QStringLiteral("Update Erro: cant read updates file!");
        return false;
    }

    const QString temp = kindFolder + QStringLiteral("/temp");
    const QString ready = kindFolder + QStringLiteral("/ready");
    deleteFolderSilently(temp);
    deleteFolderSilently(ready);
    if (QFileInfo::exists(temp) || QFileInfo::exists(ready)) {
        why = UnpackFailure::CannotWrite;
        *error = QStringLiteral("Update Error: cant remove '%1'").arg(temp);
        return false;
    }

    if (digestFrom(package, kPropertiesOffset) != file.mid(kDigestOffset, 20)) {
        *error = QStringLiteral("Update Error: bad SHA1 hash of update file!");
        return false;
    }
    if (!package.seek(0) || !verifyPackageSignature(package, expected.trustedKey)) {
        *error = QStringLiteral("Update Error: bad signature of update file!");
        return false;
    }
    // Signed, but is it what was asked for? A client package offered as a
    // page (or the other way round), or an old package replayed to roll the
    // client back, is refused.
    const PackageHeader header = readPackageHeader(file);
    if (header.kind != expected.kind) {
        *error = QStringLiteral("Update Error: a '%1' package was offered as '%2'")
                     .arg(header.kind, expected.kind);
        return false;
    }
    PackageVersion signedVersion;
    if (!parsePackageVersion(header.version, &signedVersion)) {
        *error =
            QStringLiteral("Update Error: package version '%1' cannot be read").arg(header.version);
        return false;
    }
    if (!isNewerVersion(header.version, expected.installedVersion)) {
        *error =
            QStringLiteral("Update Error: package version %1 is not newer than the installed %2")
                .arg(header.version, expected.installedVersion);
        return false;
    }
    const auto* len = reinterpret_cast<const uchar*>(file.constData() + kLengthOffset);
    const quint32 length = quint32(len[0]) | (quint32(len[1]) << 8) | (quint32(len[2]) << 16)
                           | (quint32(len[3]) << 24);
    if (qint64(length) > kMaxPayloadSize) {
        *error = QStringLiteral("Update Error: payload length %1 is out of range").arg(length);
        return false;
    }
    QByteArray payload;
    const int code = package.seek(kPayloadOffset)
                         ? decompress(package, file.mid(kPropertiesOffset, 5), length, &payload)
                         : LZMA_DATA_ERROR;
    if (code != LZMA_OK) {
        *error = QStringLiteral("Update Error: could not uncompress lzma, code: %1").arg(code);
        return false;
    }

    if (!QDir().mkpath(temp)) {
        why = UnpackFailure::CannotWrite;
        *error = QStringLiteral("Update Error: cant make '%1'").arg(temp);
        return false;
    }
    PayloadReader in{payload};
    *version = in.string();
    if (in.status == QDataStream::Ok && *version != header.version) {
        *error = QStringLiteral("Update Error: payload version %1 is not the signed version %2")
                     .arg(*version, header.version);
        deleteFolderSilently(temp);
        return false;
    }
    if (in.status != QDataStream::Ok) {
        *error =
            QStringLiteral("Update Error: cant read version from downloaded stream, status: %1")
                .arg(in.status);
        deleteFolderSilently(temp);
        return false;
    }
    const quint32 count = in.u32();
    if (in.status != QDataStream::Ok || count == 0) {
        *error = in.status != QDataStream::Ok
                     ? QStringLiteral(
                           "Update Error: cant read files count from downloaded stream, status: %1")
                           .arg(in.status)
                     : QStringLiteral("Update Error: update is empty!");
        deleteFolderSilently(temp);
        return false;
    }
    for (quint32 i = 0; i < count; ++i) {
        const QString name = in.string();
        const quint32 size = in.u32();
        const QByteArray data = in.bytes();
        if (in.status != QDataStream::Ok) {
            *error =
                QStringLiteral("Update Error: cant read file from downloaded stream, status: %1")
                    .arg(in.status);
            deleteFolderSilently(temp);
            return false;
        }
        if (quint32(data.size()) != size) {
            *error = QStringLiteral("Update Error: bad file size %1 not matching data size %2")
                         .arg(size)
                         .arg(data.size());
            deleteFolderSilently(temp);
            return false;
        }
        const QString relative = packageRelativePath(name);
        const QString target = temp + QLatin1Char('/') + relative;
        QFile out(target);
        const bool opened = !relative.isEmpty() && QDir().mkpath(QFileInfo(target).path())
                            && out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!opened) {
            if (!relative.isEmpty())
                why = UnpackFailure::CannotWrite;
            *error = QStringLiteral("Update Error: cant open file '%1' for writing")
                         .arg(temp + QLatin1Char('/') + name);
            deleteFolderSilently(temp);
            return false;
        }
        if (out.write(data) != data.size() || !out.flush()) {
            why = UnpackFailure::CannotWrite;
            *error = QStringLiteral("Update Error: cant write file '%1'")
                         .arg(temp + QLatin1Char('/') + name);
            out.close();
            deleteFolderSilently(temp);
            return false;
        }
        out.close();
    }
    if (!QDir().rename(temp, ready)) {
        why = UnpackFailure::CannotWrite;
        *error = QStringLiteral("Update Error: cant rename temp dir '%1' to ready dir '%2'")
                     .arg(QFileInfo(temp).absoluteFilePath(), QFileInfo(ready).absoluteFilePath());
        deleteFolderSilently(temp);
        return false;
    }
    deleteFolderSilently(temp);
    const bool away = keepAs.isEmpty() ? QFile::remove(packagePath)
                                       : std::rename(QFile::encodeName(packagePath).constData(),
                                                     QFile::encodeName(keepAs).constData())
                                             == 0;
    if (!away) {
        why = UnpackFailure::CannotWrite;
        *error = QStringLiteral("Update Error: cant remove '%1'").arg(packagePath);
        return false;
    }
    return true;
}
