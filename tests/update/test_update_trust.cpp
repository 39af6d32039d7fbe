// What the update system trusts, and why: answers of the update service
// signed with the release key and fresh, service addresses the client may
// ask, and, for an install with administrator rights, only files no one
// but root can change and a package checked again in a folder of its own.

#include "tests/support/test_files.h"
#include "tests/update/update_fixtures.h"
#include "update/answer_freshness.h"
#include "update/package/elevated_install.h"
#include "update/package/package_signature.h"
#include "update/package/signed_answer.h"
#include "update/update_source.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The envelope of `answer` with its "signed" part replaced by `changed`.
QByteArray withSignedPart(const QByteArray& envelope, const QByteArray& changed)
{
    QJsonObject object = QJsonDocument::fromJson(envelope).object();
    object.insert(QStringLiteral("signed"), QString::fromLatin1(changed.toBase64()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray withSignature(const QByteArray& envelope, const QString& signature)
{
    QJsonObject object = QJsonDocument::fromJson(envelope).object();
    object.insert(QStringLiteral("signature"), signature);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The test key's secret with another seed: it signs as someone else while
// naming the test key's public half.
QByteArray anotherKey()
{
    QByteArray key = fixtures::testKey();
    key[0] = char(key.at(0) ^ 1);
    return key;
}

// What packages are signed with (Ed25519ph, piece by piece), over the
// same bytes an answer's signature covers.
QByteArray packageStyleSignature(const QByteArray& answer)
{
    const QByteArray message = QByteArray(kSignedAnswerContext) + answer;
    const QByteArray key = fixtures::testKey();
    crypto_sign_state state;
    crypto_sign_init(&state);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<unsigned long long>(message.size()));
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(key.constData()));
    return signature;
}

}  // namespace

class TestUpdateTrust : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

    QString folder(const QString& relative) const { return m_root.filePath(relative); }

    // A program folder whose configuration names `installed`, with its
    // update cache safe from others.
    QString programFolder(const QString& name, const QString& installed)
    {
        const QString path = folder(name);
        writeBytes(path + QStringLiteral("/Resources/profiles/conf.xml"),
                   "<?xml version=\"1.0\"?>\n<root>\n\t<client version=\"" + installed.toUtf8()
                       + "\" />\n</root>\n");
        writeBytes(path + QStringLiteral("/a.txt"), "old a");
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // What the tests make here is written by this user alone.
        ::umask(022);
    }

    // Only the release key's signature over the very bytes that came makes
    // an answer; anything else says what it is.
    void signedAnswers_data()
    {
        QTest::addColumn<QByteArray>("envelope");
        QTest::addColumn<int>("status");
        const QByteArray answer = "{\"code\":1,\"expires\":2000000000,\"issued\":1900000000}";
        const QByteArray good = signAnswer(answer, fixtures::testKey());
        using S = SignedAnswerStatus;
        QTest::newRow("signed by the release key") << good << int(S::Verified);
        QTest::newRow("the answer alone") << answer << int(S::Unsigned);
        QTest::newRow("not JSON") << QByteArray("<html>") << int(S::NotAnAnswer);
        QTest::newRow("changed after signing")
            << withSignedPart(good, QByteArray(answer).replace("2000000000", "2100000000"))
            << int(S::BadSignature);
        QTest::newRow("signed with another key")
            << signAnswer(answer, anotherKey()) << int(S::BadSignature);
        QTest::newRow("signature cut short")
            << withSignature(good, QString::fromLatin1(QByteArray(63, 'x').toBase64()))
            << int(S::BadSignature);
        QTest::newRow("signature not base64")
            << withSignature(good, QStringLiteral("!!not base64!!")) << int(S::BadSignature);
        QTest::newRow("signature a number")
            << QByteArray(good).replace("\"signature\":\"", "\"signature\":1,\"x\":\"")
            << int(S::BadSignature);
        QTest::newRow("no signed part")
            << QByteArray("{\"signature\":\"") + QByteArray(64, 'x').toBase64() + "\"}"
            << int(S::BadSignature);
        // The key signs packages too, in another scheme: such a signature
        // over the same bytes is no answer's.
        QTest::newRow("a package's kind of signature")
            << withSignature(good, QString::fromLatin1(packageStyleSignature(answer).toBase64()))
            << int(S::BadSignature);
    }
    void signedAnswers()
    {
        QFETCH(QByteArray, envelope);
        QFETCH(int, status);
        const OpenedAnswer opened = openSignedAnswer(envelope, fixtures::testPublicKey());
        QCOMPARE(int(opened.status), status);
        if (opened.status == SignedAnswerStatus::Verified)
            QCOMPARE(opened.answer,
                     QByteArray("{\"code\":1,\"expires\":2000000000,\"issued\":1900000000}"));
        else
            QVERIFY(opened.answer.isEmpty());
        // No key, no trust.
        QVERIFY(openSignedAnswer(envelope, QByteArray()).status != SignedAnswerStatus::Verified);
    }

    // When an answer was issued and until when it holds, and whether it
    // comes after the last one taken.
    void answerFreshness_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("lastTaken");
        QTest::addColumn<int>("freshness");  // -1: no times to judge by
        using F = AnswerFreshness;           // judged at 1900000000
        QTest::newRow("fresh") << QByteArray("{\"issued\":1899999000,\"expires\":1900003600}")
                               << qint64(0) << int(F::Fresh);
        QTest::newRow("the same as the last taken")
            << QByteArray("{\"issued\":1899999000,\"expires\":1900003600}") << qint64(1899999000)
            << int(F::Fresh);
        QTest::newRow("issued after the clock's now")
            << QByteArray("{\"issued\":1900000500,\"expires\":1900003600}") << qint64(1899999000)
            << int(F::Fresh);
        QTest::newRow("older than the last taken")
            << QByteArray("{\"issued\":1899998999,\"expires\":1900003600}") << qint64(1899999000)
            << int(F::Older);
        QTest::newRow("expires now") << QByteArray("{\"issued\":1899990000,\"expires\":1900000000}")
                                     << qint64(0) << int(F::Expired);
        QTest::newRow("expired and older")
            << QByteArray("{\"issued\":1800000000,\"expires\":1800003600}") << qint64(1899999000)
            << int(F::Expired);
        QTest::newRow("no times") << QByteArray("{\"code\":1}") << qint64(0) << -1;
        QTest::newRow("times as text")
            << QByteArray("{\"issued\":\"1899999000\",\"expires\":\"1900003600\"}") << qint64(0)
            << -1;
        QTest::newRow("a fraction of a second")
            << QByteArray("{\"issued\":1899999000.5,\"expires\":1900003600}") << qint64(0) << -1;
        QTest::newRow("expires before it was issued")
            << QByteArray("{\"issued\":1900003600,\"expires\":1899999000}") << qint64(0) << -1;
        QTest::newRow("beyond any date")
            << QByteArray("{\"issued\":1899999000,\"expires\":1e300}") << qint64(0) << -1;
        QTest::newRow("before 1970")
            << QByteArray("{\"issued\":-5,\"expires\":1900003600}") << qint64(0) << -1;
    }
    void answerFreshness()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, lastTaken);
        QFETCH(int, freshness);
        AnswerTimes times;
        const bool read = readAnswerTimes(QJsonDocument::fromJson(answer).object(), &times);
        QCOMPARE(read, freshness >= 0);
        if (read)
            QCOMPARE(int(judgeAnswer(times, 1900000000, lastTaken)), freshness);
    }

    // The last issue time taken only grows, survives in its file, and a
    // file that holds no time counts as none.
    void lastTakenIsKept()
    {
        const QString record = folder(QStringLiteral("state/tesk/update-answer-issued"));
        QCOMPARE(lastTakenIssue(record), qint64(0));
        QVERIFY(recordTakenIssue(record, 1900000000));
        QCOMPARE(lastTakenIssue(record), qint64(1900000000));
        QVERIFY(recordTakenIssue(record, 1800000000));  // an earlier one changes nothing
        QCOMPARE(lastTakenIssue(record), qint64(1900000000));
        QVERIFY(recordTakenIssue(record, 1900000100));
        QCOMPARE(lastTakenIssue(record), qint64(1900000100));
        // Written whole, beside nothing left over.
        QCOMPARE(QDir(folder(QStringLiteral("state/tesk"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("update-answer-issued")});
        QVERIFY(writeBytes(record, "not a time"));
        QCOMPARE(lastTakenIssue(record), qint64(0));
        QVERIFY(QFile::remove(record));
        QVERIFY(QDir().mkpath(record));  // a folder in its place: no time, and no hang
        QCOMPARE(lastTakenIssue(record), qint64(0));
        QVERIFY(!recordTakenIssue(record, 1900000000));
    }

    // Without a state folder of this user's (no home) the record is
    // nowhere: not a file at the root of the file system, nor in a shared
    // folder; nothing is recorded, and that is said.
    void withoutAStateFolderNothingIsRecorded()
    {
        const QByteArray home = qgetenv("HOME"), state = qgetenv("XDG_STATE_HOME");
        qunsetenv("HOME");
        qputenv("XDG_STATE_HOME", "/tmp");  // everyone may write there
        const QString record = answerRecordPath();
        qputenv("HOME", home);
        if (state.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", state);
        QCOMPARE(record, QString());
        QCOMPARE(lastTakenIssue(record), qint64(0));
        QVERIFY(!recordTakenIssue(record, 1900000000));
    }

    // The service is asked over https, or over plain http on this machine
    // alone; an override that is neither is refused for the built-in
    // address, and a built-in address that is neither leaves updates off.
    void serviceAddresses_data()
    {
        QTest::addColumn<QString>("builtIn");
        QTest::addColumn<QString>("overridden");
        QTest::addColumn<QString>("used");
        const QString builtIn = QStringLiteral("https://update.example");
        QTest::newRow("none set") << builtIn << QString() << builtIn;
        QTest::newRow("https") << builtIn << "https://mirror.example/tesk"
                               << "https://mirror.example/tesk";
        QTest::newRow("http to 127.0.0.1") << builtIn << "http://127.0.0.1:8765"
                                           << "http://127.0.0.1:8765";
        QTest::newRow("http to 127.3.4.5") << builtIn << "http://127.3.4.5"
                                           << "http://127.3.4.5";
        QTest::newRow("http to ::1") << builtIn << "http://[::1]:8765"
                                     << "http://[::1]:8765";
        QTest::newRow("http to localhost") << builtIn << "http://localhost:8765"
                                           << "http://localhost:8765";
        QTest::newRow("http elsewhere") << builtIn << "http://mirror.example" << builtIn;
        QTest::newRow("http to the local network") << builtIn << "http://192.168.1.2" << builtIn;
        QTest::newRow("http to a name ending in localhost")
            << builtIn << "http://localhost.evil.example" << builtIn;
        QTest::newRow("http to a v4-mapped loopback")
            << builtIn << "http://[::ffff:127.0.0.1]" << builtIn;
        QTest::newRow("loopback only as a user name")
            << builtIn << "http://127.0.0.1@mirror.example" << builtIn;
        QTest::newRow("another scheme") << builtIn << "ftp://127.0.0.1" << builtIn;
        QTest::newRow("no host") << builtIn << "https://" << builtIn;
        QTest::newRow("not an address") << builtIn << "update.example" << builtIn;
        QTest::newRow("built-in over http") << "http://update.example" << QString() << QString();
        QTest::newRow("built-in over http, refused override")
            << "http://update.example"
            << "http://mirror.example" << QString();
        QTest::newRow("built-in to this machine")
            << "http://127.0.0.1:9" << QString() << "http://127.0.0.1:9";
    }
    void serviceAddresses()
    {
        QFETCH(QString, builtIn);
        QFETCH(QString, overridden);
        QFETCH(QString, used);
        QCOMPARE(chooseServiceBase(builtIn, overridden), used);
        // No address: updates are off, whatever the key.
        const UpdateSource source{used, fixtures::testPublicKey()};
        QCOMPARE(source.configured(), !used.isEmpty());
    }

    // A path is safe from other users when it and every folder above it
    // is root's or the trusted user's, reached without a link, and no one
    // else may write it; above it, a folder others may write passes only
    // with the sticky bit.
    void protectedPaths_data()
    {
        QTest::addColumn<QString>("change");  // what is done to the fixture
        QTest::addColumn<QString>("reason");  // "" when it stays safe
        QTest::newRow("as made") << ""
                                 << "";
        QTest::newRow("the file writable by its group") << "file g+w"
                                                        << "can be changed by others";
        QTest::newRow("the file writable by all") << "file o+w"
                                                  << "can be changed by others";
        QTest::newRow("a folder above writable by all") << "folder o+w"
                                                        << "can be changed by others";
        QTest::newRow("a folder above writable by all, sticky") << "folder o+wt"
                                                                << "";
        QTest::newRow("the file a folder writable by all, sticky") << "last folder o+wt"
                                                                   << "can be changed by others";
        QTest::newRow("someone else's file") << "file owner"
                                             << "belongs to user";
        QTest::newRow("reached through a link") << "link"
                                                << "is a symbolic link";
        QTest::newRow("a link itself") << "file link"
                                       << "is a symbolic link";
        QTest::newRow("not there") << "missing"
                                   << "cannot be looked at";
        QTest::newRow("relative") << "relative"
                                  << "not an absolute path";
        QTest::newRow("with ..") << "dots"
                                 << "not a plain path";
    }
    void protectedPaths()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        const QString base = folder(QStringLiteral("paths/")
                                    + QString::fromLatin1(QTest::currentDataTag())
                                          .replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString inner = base + QStringLiteral("/program");
        QString file = inner + QStringLiteral("/Updater");
        QVERIFY(writeBytes(file, "#!/bin/sh\n"));
        const QFile::Permissions folderModes =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(base, folderModes));
        QVERIFY(QFile::setPermissions(inner, folderModes));
        QVERIFY(QFile::setPermissions(file, folderModes));
        uint owner = ::getuid();
        const QByteArray native = QFile::encodeName(file);
        if (change == QLatin1String("file g+w"))
            QVERIFY(QFile::setPermissions(file, folderModes | QFile::WriteGroup));
        else if (change == QLatin1String("file o+w"))
            QVERIFY(QFile::setPermissions(file, folderModes | QFile::WriteOther));
        else if (change == QLatin1String("folder o+w"))
            QVERIFY(::chmod(QFile::encodeName(base).constData(), 0777) == 0);
        else if (change == QLatin1String("folder o+wt"))
            QVERIFY(::chmod(QFile::encodeName(base).constData(), 01777) == 0);
        else if (change == QLatin1String("last folder o+wt")) {
            QVERIFY(::chmod(QFile::encodeName(inner).constData(), 01777) == 0);
            file = inner;
        } else if (change == QLatin1String("file owner")) {
            // Root's files are trusted whoever asks: as root, the file is
            // given away; otherwise the trusted user is another.
            if (::getuid() == 0)
                QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
            else
                owner = ::getuid() + 1;
        } else if (change == QLatin1String("link")) {
            QVERIFY(QFile::link(inner, base + QStringLiteral("/linked")));
            file = base + QStringLiteral("/linked/Updater");
        } else if (change == QLatin1String("file link")) {
            QVERIFY(QFile::link(file, inner + QStringLiteral("/Updater-link")));
            file = inner + QStringLiteral("/Updater-link");
        } else if (change == QLatin1String("missing")) {
            file = inner + QStringLiteral("/nothing");
        } else if (change == QLatin1String("relative")) {
            file = QStringLiteral("program/Updater");
        } else if (change == QLatin1String("dots")) {
            file = inner + QStringLiteral("/../program/Updater");
        }
        // The temporary folder and those above it must pass for the test
        // to say anything.
        const QString above = unprotectedReason(m_root.path(), ::getuid());
        if (!above.isEmpty())
            QSKIP(qPrintable(QStringLiteral("the temporary folder is not safe itself: ") + above));
        const QString got = unprotectedReason(file, owner);
        if (reason.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.contains(reason), qPrintable(got));
    }

    // The elevated install takes the user's package into a folder of its
    // own and checks that copy: what is not signed with the key, not a
    // newer client, or not a plain file is refused before anything of the
    // program folder changes, and no staging folder is left behind.
    void elevatedStaging_data()
    {
        QTest::addColumn<QString>("package");  // what the user's "package" is
        QTest::addColumn<QString>("error");    // "" when it is staged
        QTest::newRow("a newer client") << "good"
                                        << "";
        QTest::newRow("a byte changed") << "changed"
                                        << "bad SHA1";
        QTest::newRow("signed with another key") << "another key"
                                                 << "bad signature";
        QTest::newRow("a page package") << "html"
                                        << "a 'html' package was offered as 'client'";
        QTest::newRow("not newer") << "old"
                                   << "is not newer than the installed 1.0.0";
        QTest::newRow("a link to a good package") << "link"
                                                  << "is a symbolic link";
        QTest::newRow("a pipe") << "pipe"
                                << "is not a plain file";
        QTest::newRow("nothing there") << "missing"
                                       << "cannot be opened";
        QTest::newRow("cache others may write") << "open cache"
                                                << "can be changed by others";
    }
    void elevatedStaging()
    {
        QFETCH(QString, package);
        QFETCH(QString, error);
        const QString program =
            programFolder(QStringLiteral("staging/")
                              + QString::fromLatin1(QTest::currentDataTag())
                                    .replace(QLatin1Char(' '), QLatin1Char('-')),
                          QStringLiteral("1.0.0"));
        const ClientInstall install{program, {}};
        const QString user = program + QStringLiteral("-user/package");
        const PackageFiles files{{QStringLiteral("client/a.txt"), "new a"},
                                 {QStringLiteral("client/lib/c.so"), "new c"}};
        QByteArray bytes =
            fixtures::package(QStringLiteral("client"), QStringLiteral("1.0.1"), files);
        if (package == QLatin1String("changed"))
            bytes[bytes.size() - 10] = char(bytes.at(bytes.size() - 10) ^ 0x40);
        else if (package == QLatin1String("another key"))
            bytes = buildPackage(QStringLiteral("client"), QStringLiteral("1.0.1"), files,
                                 anotherKey());
        else if (package == QLatin1String("html"))
            bytes = fixtures::package(QStringLiteral("html"), QStringLiteral("1.0.1"), files);
        else if (package == QLatin1String("old"))
            bytes = fixtures::package(QStringLiteral("client"), QStringLiteral("1.0.0"), files);
        QString source = user;
        if (package == QLatin1String("link")) {
            QVERIFY(writeBytes(user + QStringLiteral(".real"), bytes));
            QVERIFY(QFile::link(user + QStringLiteral(".real"), user));
        } else if (package == QLatin1String("pipe")) {
            QVERIFY(QDir().mkpath(QFileInfo(user).path()));
            QVERIFY(::mkfifo(QFile::encodeName(user).constData(), 0600) == 0);
        } else if (package != QLatin1String("missing")) {
            QVERIFY(writeBytes(user, bytes));
        }
        if (package == QLatin1String("open cache")) {
            QVERIFY(QDir().mkpath(install.cacheFolder()));
            QVERIFY(::chmod(QFile::encodeName(install.cacheFolder()).constData(), 0777) == 0);
        }
        // A ready folder of the user's making is never what is installed.
        QVERIFY(writeBytes(install.readyFolder() + QStringLiteral("/a.txt"), "the user's a"));
        const QString above = unprotectedReason(m_root.path(), ::getuid());
        if (!above.isEmpty())
            QSKIP(qPrintable(QStringLiteral("the temporary folder is not safe itself: ") + above));

        QString version, why;
        const bool staged = stageElevatedPackage(source, install, fixtures::testPublicKey(),
                                                 ::getuid(), &version, &why);
        QCOMPARE(staged, error.isEmpty());
        if (staged) {
            QCOMPARE(version, QStringLiteral("1.0.1"));
            QCOMPARE(readBytes(install.readyFolder() + QStringLiteral("/a.txt")),
                     QByteArray("new a"));
            QCOMPARE(readBytes(install.readyFolder() + QStringLiteral("/lib/c.so")),
                     QByteArray("new c"));
        } else {
            QVERIFY2(why.contains(error), qPrintable(why));
            QVERIFY(!QFileInfo::exists(install.readyFolder()));
        }
        QCOMPARE(readBytes(program + QStringLiteral("/a.txt")), QByteArray("old a"));
        // The user's file is read, never moved or changed.
        if (package == QLatin1String("good"))
            QCOMPARE(readBytes(user), bytes);
        QDirIterator leftovers(install.cacheFolder(), {QStringLiteral("elevated-*")},
                               QDir::AllEntries | QDir::Hidden);
        QVERIFY(!leftovers.hasNext());
    }
};

QTEST_GUILESS_MAIN(TestUpdateTrust)
#include "test_update_trust.moc"
