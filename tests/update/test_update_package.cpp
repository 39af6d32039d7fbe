// Update packages as the builder makes them and the client unpacks them:
// the layout, the SHA-1 and signature checks, the payload reading with its
// limits, and names that try to leave the unpacking folder.

#include "tests/support/peak_memory.h"
#include "tests/support/test_files.h"
#include "tests/update/update_fixtures.h"
#include "update/package/package_signature.h"
#include "update/package/package_version.h"
#include "update/package/update_package.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

namespace {

using fixtures::testKey;

// A payload written field by field, for the damaged ones.
struct Payload
{
    QByteArray bytes;
    QDataStream out{&bytes, QIODevice::WriteOnly};
};

}  // namespace

class TestUpdatePackage : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    int m_run = 0;

    QString kindFolder() const { return m_root.path() + QStringLiteral("/cache/tupdates/client"); }
    QString packagePath() const { return kindFolder() + QStringLiteral("/client.upd"); }

    // Writes `package`, unpacks it, and returns the error ("" on success).
    QString unpack(const QByteArray& package, QString* version = nullptr, bool* ok = nullptr)
    {
        QDir().mkpath(kindFolder());
        QFile f(packagePath());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(package);
        f.close();
        QString v, error;
        const bool unpacked = unpackPackageFile(
            packagePath(), kindFolder(),
            {QStringLiteral("client"), QStringLiteral("1.0"), fixtures::testPublicKey()}, &v,
            &error);
        if (version)
            *version = v;
        if (ok)
            *ok = unpacked;
        return error;
    }
    // Every file below the root that is not the package or the cache's own folders.
    QStringList strayFiles() const
    {
        QStringList out;
        QDirIterator it(m_root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (!f.startsWith(kindFolder() + QStringLiteral("/ready/")) && f != packagePath())
                out << f;
        }
        return out;
    }

private slots:
    // A large download whose digest is right but whose signature is not is
    // refused without being held in memory: the check reads it a piece at
    // a time.
    void unsignedPackageIsNotHeldInMemory()
    {
        constexpr qint64 kSize = qint64(256) << 20;
        QDir().mkpath(kindFolder());
        QFile f(packagePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray head(157, '\0');
        head.replace(0, 4, "TSG3");
        QVERIFY(f.write(head) == head.size());
        QCryptographicHash sha1(QCryptographicHash::Sha1);
        sha1.addData(head.mid(148));
        const QByteArray piece = fixtures::noise(1 << 20, 3);
        for (qint64 written = head.size(); written < kSize; written += piece.size()) {
            QVERIFY(f.write(piece) == piece.size());
            sha1.addData(piece);
        }
        QVERIFY(f.seek(128));
        QVERIFY(f.write(sha1.result()) == 20);
        f.close();
        if (!resetPeakMemory() || peakMemoryKiB() < 0)
            QSKIP("the system does not report the peak memory");
        const qint64 before = peakMemoryKiB();
        QString v, error;
        QVERIFY(!unpackPackageFile(
            packagePath(), kindFolder(),
            {QStringLiteral("client"), QStringLiteral("1.0"), fixtures::testPublicKey()}, &v,
            &error));
        QCOMPARE(error, QStringLiteral("Update Error: bad signature of update file!"));
        const qint64 grown = peakMemoryKiB() - before;
        QVERIFY2(grown < 32 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
    }

    void unpacksIntoTheReadyFolder()
    {
        const QByteArray package = buildPackage(
            QStringLiteral("client"), QStringLiteral("1.0.1"),
            {{"pkg/Updater", "updater bytes"}, {"pkg/lib/a.so", QByteArray(70000, 'x')}},
            testKey());
        QCOMPARE(package.mid(0, 4), QByteArray("TSG3"));
        QCOMPARE(readPackageHeader(package).kind, QStringLiteral("client"));
        QCOMPARE(readPackageHeader(package).version, QStringLiteral("1.0.1"));
        QString version;
        bool ok = false;
        QCOMPARE(unpack(package, &version, &ok), QString());
        QVERIFY(ok);
        QCOMPARE(version, QStringLiteral("1.0.1"));
        QFile updater(kindFolder() + QStringLiteral("/ready/Updater"));
        QVERIFY(updater.open(QIODevice::ReadOnly));
        QCOMPARE(updater.readAll(), QByteArray("updater bytes"));
        QCOMPARE(QFileInfo(kindFolder() + QStringLiteral("/ready/lib/a.so")).size(), 70000);
        QVERIFY(!QFileInfo::exists(packagePath()));  // the package is gone
        QVERIFY(!QFileInfo::exists(kindFolder() + QStringLiteral("/temp")));
    }

    void refusedPackages_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("error");
        const QByteArray key = testKey();
        const QByteArray good = buildPackage(QStringLiteral("client"), QStringLiteral("2"),
                                             {{"pkg/a", QByteArray(4000, 'a') + "end"}}, key);

        QByteArray altered = good;
        QVERIFY(altered.size() > 200);
        altered[200] = char(altered[200] ^ 0x01);
        QTest::newRow("altered byte")
            << altered << QStringLiteral("Update Error: bad SHA1 hash of update file!");
        QTest::newRow("157 bytes") << good.left(157) << QString();

        // Another key: the SHA-1 is right, the signature is not.
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        QVERIFY(sodium_init() >= 0);
        crypto_sign_keypair(pk, sk);
        QTest::newRow("other key")
            << buildPackage(QStringLiteral("client"), QStringLiteral("2"), {{"pkg/a", "a"}},
                            QByteArray(reinterpret_cast<char*>(sk), sizeof sk))
            << QStringLiteral("Update Error: bad signature of update file!");
        QByteArray unsignedPackage = good;
        unsignedPackage.replace(0, 128, QByteArray(128, '\0'));
        QTest::newRow("unsigned") << unsignedPackage
                                  << QStringLiteral("Update Error: bad signature of update file!");

        // Signed, but not what was asked for: another kind, or not newer than
        // the installed 1.0 (a replay of an old release).
        QTest::newRow("other kind")
            << buildPackage(QStringLiteral("html"), QStringLiteral("2"), {{"pkg/a", "a"}}, key)
            << QStringLiteral("Update Error: a 'html' package was offered as 'client'");
        for (const char* old : {"1.0", "1", "0.9.9"})
            QTest::addRow("version %s", old)
                << buildPackage(QStringLiteral("client"), QString::fromLatin1(old),
                                {{"pkg/a", "a"}}, key)
                << QStringLiteral(
                       "Update Error: package version %1 is not newer than the installed 1.0")
                       .arg(QString::fromLatin1(old));
        QTest::newRow("payload version is not the signed one")
            << wrapPayload(QStringLiteral("client"), QStringLiteral("9"),
                           packagePayload(QStringLiteral("2"), {{"pkg/a", "a"}}), key)
            << QStringLiteral("Update Error: payload version 2 is not the signed version 9");
        {
            // The kind field changed after signing: the signature covers it.
            QByteArray relabelled =
                buildPackage(QStringLiteral("html"), QStringLiteral("2"), {{"pkg/a", "a"}}, key);
            relabelled.replace(68, 6, QByteArray("client"));
            QTest::newRow("kind relabelled")
                << relabelled << QStringLiteral("Update Error: bad signature of update file!");
        }
        QTest::newRow("no files") << wrapPayload(QStringLiteral("client"), QStringLiteral("2"),
                                                 packagePayload(QStringLiteral("2"), {}), key)
                                  << QStringLiteral("Update Error: update is empty!");
        // A leading "/" is the dropped first component, so "/etc/x" stays inside as etc/x.
        for (const char* name : {"pkg/../../escaped", "pkg/a/../../b", "pkg/", "pkg//", "single"}) {
            QTest::newRow(name)
                << buildPackage(QStringLiteral("client"), QStringLiteral("2"),
                                {{"pkg/ok", "fine"}, {QString::fromLatin1(name), "evil"}}, key)
                << QStringLiteral("Update Error: cant open file '%1' for writing")
                       .arg(kindFolder() + QStringLiteral("/temp/") + QString::fromLatin1(name));
        }
        {
            Payload p;
            p.out << QStringLiteral("2") << quint32(1) << QStringLiteral("pkg/a") << quint32(5)
                  << QByteArray("abc");
            QTest::newRow("size mismatch")
                << wrapPayload(QStringLiteral("client"), QStringLiteral("2"), p.bytes, key)
                << QStringLiteral("Update Error: bad file size 5 not matching data size 3");
        }
        {
            // A data length of 4 GiB - 2 with three bytes behind it.
            Payload p;
            p.out << QStringLiteral("2") << quint32(1) << QStringLiteral("pkg/a")
                  << quint32(0xFFFFFFFE);
            p.bytes += QByteArray::fromHex("fffffffe") + "abc";
            QTest::newRow("absurd data length")
                << wrapPayload(QStringLiteral("client"), QStringLiteral("2"), p.bytes, key)
                << QStringLiteral("Update Error: cant read file from downloaded stream, status: 1");
        }
        {
            Payload p;
            p.out << QStringLiteral("2");
            QTest::newRow("no count")
                << wrapPayload(QStringLiteral("client"), QStringLiteral("2"), p.bytes, key)
                << QStringLiteral(
                       "Update Error: cant read files count from downloaded stream, status: 1");
        }
        {
            QByteArray huge = good;
            huge.replace(153, 4, QByteArray::fromHex("ffffffff"));
            // Re-seal so that only the length is wrong.
            const QByteArray digest =
                QCryptographicHash::hash(huge.mid(148), QCryptographicHash::Sha1);
            huge.replace(128, 20, digest);
            signPackage(huge, {QStringLiteral("client"), QStringLiteral("2")}, key);
            QTest::newRow("absurd payload length")
                << huge
                << QStringLiteral("Update Error: payload length 4294967295 is out of range");
        }
    }
    // Doubled separators and "." parts name the same folder.
    void emptyAndDotPartsAreSkipped()
    {
        bool ok = false;
        const QString error =
            unpack(buildPackage(QStringLiteral("client"), QStringLiteral("2"),
                                {{"pkg//b", "bee"}, {"pkg/./c", "sea"}}, testKey()),
                   nullptr, &ok);
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(readBytes(kindFolder() + QStringLiteral("/ready/b")), QByteArray("bee"));
        QCOMPARE(readBytes(kindFolder() + QStringLiteral("/ready/c")), QByteArray("sea"));
    }

    // Properties that ask for a 4 GiB dictionary: the decoder takes no more
    // than the payload needs and the package unpacks.
    void hugeDictionaryIsNotAllocated()
    {
        QByteArray package = buildPackage(QStringLiteral("client"), QStringLiteral("2"),
                                          {{"pkg/a", QByteArray(4000, 'a') + "end"}}, testKey());
        package.replace(149, 4, QByteArray::fromHex("ffffffff"));  // dictionary size, little-endian
        package.replace(128, 20,
                        QCryptographicHash::hash(package.mid(148), QCryptographicHash::Sha1));
        QVERIFY(signPackage(package, {QStringLiteral("client"), QStringLiteral("2")}, testKey()));
        bool ok = false;
        QString version;
        const QString error = unpack(package, &version, &ok);
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(readBytes(kindFolder() + QStringLiteral("/ready/a")),
                 QByteArray(4000, 'a') + "end");
    }

    void refusedPackages()
    {
        QFETCH(QByteArray, package);
        bool ok = true;
        const QString error = unpack(package, nullptr, &ok);
        QVERIFY(!ok);
        QTEST(error, "error");
        QVERIFY(!QFileInfo::exists(kindFolder() + QStringLiteral("/ready")));
        QVERIFY2(strayFiles().isEmpty(), qPrintable(strayFiles().join(QLatin1Char(' '))));
        QVERIFY(!QFileInfo::exists(m_root.path() + QStringLiteral("/cache/tupdates/escaped")));
    }

    // The order of versions, and which texts are versions at all ("-" for
    // a text that is not one: such a package is never newer).
    void versionOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("equal") << "1.0.1"
                               << "1.0.1" << 0;
        QTest::newRow("trailing zeros") << "1.0"
                                        << "1.0.0" << 0;
        QTest::newRow("missing part is 0") << "1.0"
                                           << "1" << 0;
        QTest::newRow("numbers as numbers") << "1.10"
                                            << "1.9" << 1;
        QTest::newRow("leading zeros") << "1.010"
                                       << "1.10" << 0;
        QTest::newRow("patch") << "1.0.1"
                               << "1.0.0" << 1;
        QTest::newRow("older") << "0.9.9"
                               << "1.0" << -1;
        QTest::newRow("over 64 bits") << "1.18446744073709551616"
                                      << "1.18446744073709551615" << 1;
        QTest::newRow("far over 64 bits") << "99999999999999999999999999"
                                          << "100000000000000000000000000" << -1;
        QTest::newRow("pre-release before its release") << "1.0.1-rc1"
                                                        << "1.0.1" << -1;
        QTest::newRow("pre-release after the release before") << "1.0.1-rc1"
                                                              << "1.0.0" << 1;
        QTest::newRow("pre-releases in order") << "1.0.1-rc2"
                                               << "1.0.1-rc10" << 1;
        QTest::newRow("pre-release numbers as numbers") << "1.0.1-rc.10"
                                                        << "1.0.1-rc.9" << 1;
        QTest::newRow("pre-release number before word") << "1.0.1-1"
                                                        << "1.0.1-alpha" << -1;
        QTest::newRow("pre-release longer after its start") << "1.0.1-rc.1.1"
                                                            << "1.0.1-rc.1" << 1;
        QTest::newRow("spaces around ignored") << " 2.0 "
                                               << "2.0" << 0;
    }
    void versionOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        PackageVersion va, vb;
        QVERIFY(parsePackageVersion(a, &va));
        QVERIFY(parsePackageVersion(b, &vb));
        QCOMPARE(compareVersions(va, vb), order);
        QCOMPARE(compareVersions(vb, va), -order);
        QCOMPARE(isNewerVersion(a, b), order > 0);
    }

    void unreadableVersions_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* text : {"", " ", "abc", "1.beta", "1..0", ".1", "1.", "v1.0", "1.0-",
                                 "1.0-rc..1", "1 .0", "1.0+build", "-1", "1.0.1-rc_1"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    // Never newer, whatever is installed; and as the installed version it
    // counts as "0".
    void unreadableVersions()
    {
        QFETCH(QString, text);
        PackageVersion v;
        QVERIFY(!parsePackageVersion(text, &v));
        QVERIFY(!isNewerVersion(text, QString()));
        QVERIFY(!isNewerVersion(text, QStringLiteral("0")));
        QVERIFY(isNewerVersion(QStringLiteral("0.0.1"), text));
        QVERIFY(!isNewerVersion(QStringLiteral("0"), text));
    }

    void relativePaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("first part dropped") << "x/Updater"
                                            << "Updater";
        QTest::newRow("nested") << "pkg/lib/a.dll"
                                << "lib/a.dll";
        QTest::newRow("no slash") << "Updater"
                                  << "";
        QTest::newRow("dot dot") << "pkg/../a"
                                 << "";
        QTest::newRow("doubled separator") << "pkg//b"
                                           << "b";
        QTest::newRow("dot part") << "pkg/./c"
                                  << "c";
        QTest::newRow("only separators") << "pkg//"
                                         << "";
        QTest::newRow("absolute") << "/abs/a"
                                  << "abs/a";
        QTest::newRow("nul") << QStringLiteral("pkg/a") + QChar(0) + QStringLiteral("b") << "";
        QTest::newRow("backslash") << "pkg\\..\\a"
                                   << "";
        // The file system gets the encoded name: a lone surrogate does not
        // encode, and what is left of it must not become "..".
        QTest::newRow("dot dot and a lone surrogate")
            << QStringLiteral("p/..") + QChar(0xD800) << "";
        QTest::newRow("lone low surrogate") << QStringLiteral("p/a") + QChar(0xDC00) << "";
        QTest::newRow("non-Latin name")
            << QString::fromUtf8("p/鼠标.xml") << QString::fromUtf8("鼠标.xml");
    }
    void relativePaths()
    {
        QFETCH(QString, name);
        QTEST(packageRelativePath(name), "path");
    }
};

QTEST_GUILESS_MAIN(TestUpdatePackage)
#include "test_update_package.moc"
