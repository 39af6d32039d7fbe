// Unpacking a 20 MB update package (SHA-1, signature, LZMA, payload, files
// written to the ready folder) against the least any unpacker must do with
// the same bytes: liblzma's raw decoder plus SHA-1, in the same run.
//
// usage: bench_update_unpack [ROUNDS]

#include "update/package/update_package.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <lzma.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Binaries that do not shrink and text that does: a package of about 20 MB
// from a 26 MiB payload.
PackageFiles sampleFiles()
{
    PackageFiles files;
    QRandomGenerator random(42);
    for (int i = 0; i < 26; ++i) {
        QByteArray data(1 << 20, Qt::Uninitialized);
        for (int j = 0; j < data.size(); ++j)
            data[j] = (i % 4) ? char(random.generate() & 0xff) : "tesk update payload "[j % 20];
        files.append({QStringLiteral("pkg/f%1.bin").arg(i), data});
    }
    return files;
}

void baseline(const QByteArray& package)
{
    volatile bool same = QCryptographicHash::hash(package.mid(148), QCryptographicHash::Sha1)
                         == package.mid(128, 20);
    (void)same;
    const auto* len = reinterpret_cast<const uchar*>(package.constData() + 153);
    const quint32 length = quint32(len[0]) | (quint32(len[1]) << 8) | (quint32(len[2]) << 16)
                           | (quint32(len[3]) << 24);
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_properties_decode(&filters[0], nullptr,
                           reinterpret_cast<const uint8_t*>(package.constData() + 148), 5);
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    options->ext_flags = 0;
    options->ext_size_low = length;
    options->ext_size_high = 0;
    QByteArray out(int(length), Qt::Uninitialized);
    size_t inPos = 0, outPos = 0;
    lzma_raw_buffer_decode(
        filters, nullptr, reinterpret_cast<const uint8_t*>(package.constData() + 157), &inPos,
        size_t(package.size() - 157), reinterpret_cast<uint8_t*>(out.data()), &outPos, out.size());
    free(options);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (sodium_init() < 0)
        return 1;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const QByteArray publicKey(reinterpret_cast<char*>(pk), sizeof pk);
    const QByteArray package =
        buildPackage(QStringLiteral("client"), QStringLiteral("1.0.0"), sampleFiles(),
                     QByteArray(reinterpret_cast<char*>(sk), sizeof sk));

    QTemporaryDir dir;
    const QString kindFolder = dir.path() + QStringLiteral("/tupdates/client");
    const QString packagePath = kindFolder + QStringLiteral("/client.upd");
    std::vector<double> unpackMs, baseMs;
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        QDir().mkpath(kindFolder);
        QFile f(packagePath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(package);
        f.close();
        QString version, error;
        clock.start();
        const bool ok = unpackPackageFile(
            packagePath, kindFolder, {QStringLiteral("client"), QStringLiteral("0"), publicKey},
            &version, &error);
        unpackMs.push_back(clock.nsecsElapsed() / 1e6);
        if (!ok) {
            std::fprintf(stderr, "unpacking failed: %s\n", qPrintable(error));
            return 1;
        }
        clock.start();
        baseline(package);
        baseMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double mb = package.size() / 1e6;
    const double unpack = median(unpackMs), base = median(baseMs);
    std::printf("package %.1f MB, payload %d MiB: unpack %.0f ms (%.1f MB/s), LZMA + SHA-1 alone "
                "%.0f ms (%.1f MB/s); "
                "throughput ratio %.2f\n",
                mb, 26, unpack, mb / unpack * 1e3, base, mb / base * 1e3, base / unpack);
    return 0;
}
