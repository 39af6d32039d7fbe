// Where a copy writes: beside itself when its folder is its own, in the
// user's XDG folders when it is installed; the first start of an installed
// copy, which seeds the user's data folder from the shipped files; and the
// log, which is written nowhere else than it says.

#include "base/logging.h"
#include "base/user_folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

}  // namespace

class TestUserFolders : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_program;
    QString m_home;

    QString at(const QString& relative) const { return m_dir.filePath(relative); }

private slots:
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_program = at(QStringLiteral("program"));
        m_home = at(QStringLiteral("home"));
        QDir().mkpath(m_program);
        QDir().mkpath(m_home);
        qputenv("HOME", QFile::encodeName(m_home));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_STATE_HOME");
        qunsetenv("XDG_CACHE_HOME");
    }

    void folders_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QByteArray>("dataHome");
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("base");  // below the test folder; "program/": beside itself
        QTest::addColumn<QString>("log");

        QTest::newRow("own folder: everything beside the program, the log too")
            << false << QByteArray() << QByteArray() << false << "program/"
            << "program/web.log";
        QTest::newRow("installed: the XDG defaults below $HOME")
            << true << QByteArray() << QByteArray() << true << "home/.local/share/tesk/"
            << "home/.local/state/tesk/web.log";
        QTest::newRow("installed: the XDG variables")
            << true << QByteArray("@/data") << QByteArray("@/state") << true << "data/tesk/"
            << "state/tesk/web.log";
        QTest::newRow("installed: relative XDG values are not paths")
            << true << QByteArray("data") << QByteArray("./state") << true
            << "home/.local/share/tesk/"
            << "home/.local/state/tesk/web.log";
    }

    void folders()
    {
        QFETCH(bool, marked);
        QFETCH(QByteArray, dataHome);
        QFETCH(QByteArray, stateHome);
        QFETCH(bool, installed);
        QFETCH(QString, base);
        QFETCH(QString, log);
        const QByteArray root = QFile::encodeName(m_dir.path());
        if (marked)
            writeFile(m_program + QLatin1Char('/') + QLatin1String(kInstalledMarker), "");
        if (!dataHome.isEmpty())
            qputenv("XDG_DATA_HOME", dataHome.replace('@', root));
        if (!stateHome.isEmpty())
            qputenv("XDG_STATE_HOME", stateHome.replace('@', root));

        const ProgramFolders folders = chooseProgramFolders(m_program);
        QCOMPARE(folders.installed, installed);
        QCOMPARE(folders.program, m_program + QLatin1Char('/'));
        QCOMPARE(folders.base, at(base));
        QCOMPARE(folders.logFile, at(log));
        // The engine's profile is the user's own, portable or installed.
        QCOMPARE(folders.engineCache, m_home + QStringLiteral("/.cache/tesk"));
    }

    // A portable copy's log is in its own folder, whatever folder it was
    // started from: nothing lands in the working directory.
    void portableLogIgnoresTheWorkingDirectory()
    {
        const QString elsewhere = at(QStringLiteral("started-from"));
        QDir().mkpath(elsewhere);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere));
        settleProgramFolders(m_program);
        LOG_WARNING(QStringLiteral("a line of the portable copy"));
        logging::setFile(QStringLiteral("web.log"));
        QDir::setCurrent(before);
        QVERIFY(readFile(m_program + QStringLiteral("/web.log"))
                    .contains("a line of the portable copy"));
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A per-user folder is never a shared one: without a home of this
    // user's (none, a relative one, one that is missing, one everyone may
    // write to) the folder is none at all, and a variable that names a
    // folder everyone may write to is passed over. "@": the test folder;
    // "-": unset.
    void userFoldersAreNeverShared_data()
    {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("cacheHome");
        QTest::addColumn<QString>("folder");  // below the test folder; empty: none
        QTest::newRow("the home's default")
            << QByteArray("@/home") << QByteArray("-") << "home/.cache";
        QTest::newRow("the variable") << QByteArray("@/home") << QByteArray("@/mine") << "mine";
        QTest::newRow("no home") << QByteArray("-") << QByteArray("-") << "";
        QTest::newRow("an empty home") << QByteArray("") << QByteArray("-") << "";
        QTest::newRow("a relative home") << QByteArray("home") << QByteArray("-") << "";
        QTest::newRow("a missing home") << QByteArray("@/gone") << QByteArray("-") << "";
        QTest::newRow("a home everyone may write to")
            << QByteArray("@/shared") << QByteArray("-") << "";
        QTest::newRow("a variable everyone may write to: the home's instead")
            << QByteArray("@/home") << QByteArray("@/shared") << "home/.cache";
        QTest::newRow("a variable below a folder everyone may write to")
            << QByteArray("@/home") << QByteArray("@/shared/cache") << "home/.cache";
        QTest::newRow("a variable and no home")
            << QByteArray("-") << QByteArray("@/mine") << "mine";
        QTest::newRow("a shared variable and no home")
            << QByteArray("-") << QByteArray("@/shared") << "";
    }
    void userFoldersAreNeverShared()
    {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, cacheHome);
        QFETCH(QString, folder);
        const QString shared = at(QStringLiteral("shared"));
        QDir().mkpath(shared);
        QFile::setPermissions(shared, QFileDevice::Permissions(0x7777));  // rwx for all
        const QByteArray root = QFile::encodeName(m_dir.path());
        const auto set = [&](const char* name, QByteArray value) {
            if (value == "-")
                qunsetenv(name);
            else
                qputenv(name, value.replace('@', root));
        };
        set("HOME", home);
        set("XDG_CACHE_HOME", cacheHome);
        const QString found = userBaseFolder("XDG_CACHE_HOME", ".cache");
        qputenv("HOME", QFile::encodeName(m_home));
        qunsetenv("XDG_CACHE_HOME");
        QCOMPARE(found, folder.isEmpty() ? QString() : at(folder));
    }

    // A home that is another user's is not this user's folder.
    void anotherUsersHomeIsNotOurs()
    {
        if (geteuid() != 0)
            QSKIP("only root can give a folder to another user here");
        const QString theirs = at(QStringLiteral("theirs"));
        QDir().mkpath(theirs);
        QVERIFY(::chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0);
        qputenv("HOME", QFile::encodeName(theirs));
        const QString found = userBaseFolder("XDG_STATE_HOME", ".local/state");
        qputenv("HOME", QFile::encodeName(m_home));
        QCOMPARE(found, QString());
    }

    // Without a home, each store that would be there is off and says so:
    // a portable copy keeps its files and log beside itself and its engine
    // nothing on disk; an installed copy has no data folder (it does not
    // run) and keeps no log. Nothing goes to a shared folder instead.
    void withoutAHomeTheStoresAreOff()
    {
        qunsetenv("HOME");
        const ProgramFolders portable = chooseProgramFolders(m_program);
        writeFile(m_program + QLatin1Char('/') + QLatin1String(kInstalledMarker), "");
        const ProgramFolders installed = chooseProgramFolders(m_program);
        qputenv("HOME", QFile::encodeName(m_home));
        QVERIFY(!portable.installed);
        QCOMPARE(portable.base, m_program + QLatin1Char('/'));
        QCOMPARE(portable.logFile, m_program + QStringLiteral("/web.log"));
        QCOMPARE(portable.engineCache, QString());
        QCOMPARE(portable.storesOff.size(), 1);
        QVERIFY(installed.installed);
        QCOMPARE(installed.base, QString());
        QCOMPARE(installed.logFile, QString());
        QCOMPARE(installed.engineCache, QString());
        QCOMPARE(installed.storesOff.size(), 2);
        QVERIFY2(installed.storesOff.join(' ').contains(QStringLiteral("no log is kept")),
                 qPrintable(installed.storesOff.join('\n')));
    }

    // A folder this user cannot write is an installed copy, marker or not.
    void readOnlyFolderIsInstalled()
    {
        if (geteuid() == 0)
            QSKIP("root writes to any folder; the marker covers an installed copy run by root");
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::ExeOwner);
        const ProgramFolders folders = chooseProgramFolders(m_program);
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(folders.installed);
        QCOMPARE(folders.base, m_home + QStringLiteral("/.local/share/tesk/"));
    }

    // The shipped documents are copied once; what the user changed stays,
    // what a newer version ships appears; the page's code is not copied.
    void seedCopiesWhatIsMissing()
    {
        writeFile(m_program + "/view/xml/profile0.xml", "<shipped/>");
        writeFile(m_program + "/view/xml/default/profile.xml", "<default/>");
        writeFile(m_program + "/Resources/profiles/conf.xml", "<conf/>");
        writeFile(m_program + "/view/index.html", "<html/>");
        writeFile(m_program + "/view/js/app.js", "//");
        const QString data = at(QStringLiteral("data"));
        writeFile(data + "/view/xml/profile0.xml", "<users/>");
        // A link in the shipped folder is not followed out of it.
        writeFile(at("secret"), "secret");
        QVERIFY(QFile::link(at("secret"), m_program + "/view/xml/link.xml"));

        QString error;
        QVERIFY2(seedUserFolder(m_program, data, &error), qPrintable(error));
        QCOMPARE(readFile(data + "/view/xml/profile0.xml"), QByteArray("<users/>"));
        QCOMPARE(readFile(data + "/view/xml/default/profile.xml"), QByteArray("<default/>"));
        QCOMPARE(readFile(data + "/Resources/profiles/conf.xml"), QByteArray("<conf/>"));
        QVERIFY(!QFileInfo::exists(data + "/view/index.html"));
        QVERIFY(!QFileInfo::exists(data + "/view/js/app.js"));
        QVERIFY(!QFileInfo::exists(data + "/view/xml/link.xml"));

        // A page update later needs the whole page beside the documents.
        QVERIFY(seedPageCopy(m_program, data, &error));
        QCOMPARE(readFile(data + "/view/js/app.js"), QByteArray("//"));
        QCOMPARE(readFile(data + "/view/xml/profile0.xml"), QByteArray("<users/>"));
    }

    // A link planted in the user's data folder does not lead the seeding
    // out of it: nothing is written where it points, and seeding says so.
    void seedDoesNotFollowPlantedLinks()
    {
        writeFile(m_program + "/view/xml/profile0.xml", "<shipped/>");
        writeFile(m_program + "/Resources/profiles/conf.xml", "<conf/>");
        const QString data = at(QStringLiteral("data"));
        const QString elsewhere = at(QStringLiteral("elsewhere"));
        QDir().mkpath(data);
        QDir().mkpath(elsewhere);
        QVERIFY(QFile::link(elsewhere, data + "/view"));
        QString error;
        QVERIFY(!seedUserFolder(m_program, data, &error));
        QVERIFY2(error.contains(QStringLiteral("profile0.xml")), qPrintable(error));
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(readFile(data + "/Resources/profiles/conf.xml"), QByteArray("<conf/>"));
    }

    // The log is a file of its own: a link put in its place is not written
    // through, and a message cannot start a line of its own.
    void logIsWrittenOnlyWhereItSays()
    {
        const QString victim = at(QStringLiteral("victim"));
        writeFile(victim, "untouched\n");
        const QString linked = at(QStringLiteral("linked.log"));
        QVERIFY(QFile::link(victim, linked));
        logging::setFile(linked);
        LOG_WARNING(QStringLiteral("through a link"));
        QCOMPARE(readFile(victim), QByteArray("untouched\n"));

        const QString log = at(QStringLiteral("web.log"));
        logging::setFile(log);
        LOG_WARNING(
            QStringLiteral("page says\n[1213/000000.000:INFO:tesk.cpp(1)] forged\r\x1b[2J"));
        logging::setFile(QStringLiteral("web.log"));
        const QList<QByteArray> lines = readFile(log).split('\n');
        QCOMPARE(lines.size(), 2);  // one line and its end
        QVERIFY2(lines.first().endsWith(
                     "page says\\n[1213/000000.000:INFO:tesk.cpp(1)] forged\\r\\x{1b}[2J"),
                 lines.first().constData());
    }

    void logSafeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << QStringLiteral("a b\tc é 鼠") << QStringLiteral("a b\tc é 鼠");
        QTest::newRow("line ends") << QStringLiteral("a\r\nb") << QStringLiteral("a\\r\\nb");
        QTest::newRow("control") << QStringLiteral("\x07\x7f") << QStringLiteral("\\x{7}\\x{7f}");
        QTest::newRow("unicode line breaks")
            << QString::fromUtf8("a\u2028b\u0085") << QStringLiteral("a\\x{2028}b\\x{85}");
    }
    void logSafeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(logging::logSafe(text), logged);
    }

    void seedReportsAFolderItCannotMake()
    {
        writeFile(m_program + "/Resources/profiles/conf.xml", "<conf/>");
        writeFile(at("file"), "not a folder");
        QString error;
        QVERIFY(!seedUserFolder(m_program, at("file/tesk"), &error));
        QVERIFY2(error.contains(QStringLiteral("file/tesk")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestUserFolders)
#include "test_user_folders.moc"
