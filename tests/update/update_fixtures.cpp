#include "tests/update/update_fixtures.h"

#include <QFile>
#include <QRandomGenerator>

namespace fixtures {

QByteArray testKey()
{
    QFile f(QStringLiteral(TESK_TEST_KEYS "/test_key.sec"));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QByteArray::fromHex(f.readAll().trimmed());
}

QByteArray testPublicKey()
{
    QFile f(QStringLiteral(TESK_TEST_KEYS "/test_key.pub"));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QByteArray::fromHex(f.readAll().trimmed());
}

QByteArray noise(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(random.generate() & 0xff);
    return bytes;
}

QByteArray package(const QString& kind, const QString& version, const PackageFiles& files)
{
    return buildPackage(kind, version, files, testKey());
}

QByteArray packageOfSize(const QString& kind, const QString& version, int size)
{
    // Noise compresses to about its own size plus a little; a few
    // corrections of the file's length land on the exact size.
    int length = size - 300;
    QByteArray result;
    for (int attempt = 0; attempt < 50; ++attempt) {
        result = package(kind, version, {{QStringLiteral("pkg/fill.bin"), noise(length, 7)}});
        if (result.size() == size)
            return result;
        const int step = size - result.size();
        length += step == 0 ? 0 : (qAbs(step) > 2 ? step : (step > 0 ? 1 : -1));
    }
    return result;
}

}  // namespace fixtures
