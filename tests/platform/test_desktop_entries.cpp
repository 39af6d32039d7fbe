// The installed applications as read from desktop entry files: real files
// in private XDG folders, real executables on a private search path. An
// entry is outside input, so the table holds hostile ones beside the
// usual: every row is an entry file and the program it must give, or none;
// a file that is huge, a FIFO or a device is passed over without waiting.

#include "platform/linux/desktop_entry.h"
#include "platform/linux/xdg_applications.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

bool makeProgram(const QString& path, bool executable = true)
{
    if (!writeFile(path, "#!/bin/sh\nexit 0\n"))
        return false;
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return QFile::setPermissions(path, permissions);
}

QString programs(const QVector<InstalledProgram>& list)
{
    QStringList shown;
    for (const InstalledProgram& p : list)
        shown << p.name + QLatin1Char('=') + p.path;
    return shown.join(QLatin1Char(';'));
}

}  // namespace

class TestDesktopEntries : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_bin;  // on the search path

    QString applications() const { return m_root.filePath(QStringLiteral("data/applications")); }
    XdgApplications reader(const QStringList& folders) const
    {
        return XdgApplications(folders, {QStringLiteral("relative-bin"), m_bin},
                               {QStringLiteral("de_DE"), QStringLiteral("de")});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_bin = m_root.filePath(QStringLiteral("bin"));
        QVERIFY(makeProgram(m_bin + QStringLiteral("/game")));
        QVERIFY(makeProgram(m_bin + QStringLiteral("/Spiel Zwei")));
        QVERIFY(makeProgram(m_bin + QStringLiteral("/not-executable"), false));
        QVERIFY(QFile::link(m_bin + QStringLiteral("/game"), m_bin + QStringLiteral("/game-link")));
        // Found only through the relative folder, which must not count: it
        // is wherever the program was started.
        QVERIFY(makeProgram(m_root.filePath(QStringLiteral("relative-bin/only-here"))));
        QVERIFY(QDir::setCurrent(m_root.path()));
    }

    void entries_data()
    {
        QTest::addColumn<QByteArray>("text");   // @BIN@: the search path's folder
        QTest::addColumn<QString>("expected");  // name=program, or empty: not listed
        const QString game = QStringLiteral("Game=@BIN@/game");
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Game\n";
        QTest::newRow("name through PATH") << head + "Exec=game\n" << game;
        QTest::newRow("field codes after the program") << head + "Exec=game %U --x=%f %%\n" << game;
        QTest::newRow("absolute path and arguments")
            << head + "Exec=@BIN@/game --fullscreen\nIcon=game\n"
            << game;
        QTest::newRow("quoted path with a blank") << head + "Exec=\"@BIN@/Spiel Zwei\" %F\n"
                                                  << QStringLiteral("Game=@BIN@/Spiel Zwei");
        QTest::newRow("blank written as \\s inside quotes")
            << head + "Exec=\"@BIN@/Spiel\\sZwei\"\n"
            << QStringLiteral("Game=@BIN@/Spiel Zwei");
        // The string's escapes are undone before the arguments are split.
        QTest::newRow("blank written as \\s outside quotes") << head + "Exec=@BIN@/Spiel\\sZwei\n"
                                                             << QString();
        QTest::newRow("escape inside quotes") << head + "Exec=\"@BIN@/ga\\\\me\"\n" << game;
        QTest::newRow("env and its settings") << head + "Exec=env GAME_MODE=1 LANG=C game %u\n"
                                              << game;
        QTest::newRow("env with an option") << head + "Exec=env -i game\n" << QString();
        QTest::newRow("a link resolved") << head + "Exec=game-link\n" << game;
        QTest::newRow("no Exec") << head << QString();
        QTest::newRow("empty Exec") << head + "Exec=\n" << QString();
        QTest::newRow("field code as the program") << head + "Exec=%U game\n" << QString();
        QTest::newRow("open quote") << head + "Exec=\"@BIN@/game\n" << QString();
        QTest::newRow("relative path with a folder") << head + "Exec=bin/game\n" << QString();
        QTest::newRow("relative folder of PATH") << head + "Exec=only-here\n" << QString();
        QTest::newRow("not executable") << head + "Exec=not-executable\n" << QString();
        QTest::newRow("no such program") << head + "Exec=no-such-program\n" << QString();
        QTest::newRow("a folder as the program") << head + "Exec=/tmp\n" << QString();
        QTest::newRow("hidden") << head + "Exec=game\nHidden=true\n" << QString();
        QTest::newRow("not shown in menus") << head + "Exec=game\nNoDisplay=true\n" << QString();
        QTest::newRow("a link, not an application")
            << QByteArray("[Desktop Entry]\nType=Link\nName=Game\nExec=game\n") << QString();
        QTest::newRow("no type") << QByteArray("[Desktop Entry]\nName=Game\nExec=game\n")
                                 << QString();
        QTest::newRow("no name") << QByteArray("[Desktop Entry]\nType=Application\nExec=game\n")
                                 << QString();
        QTest::newRow("no [Desktop Entry] group")
            << QByteArray("[Something]\nType=Application\nName=Game\nExec=game\n") << QString();
        QTest::newRow("an action's Exec is not the entry's")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Game\nExec=game\n"
                          "[Desktop Action other]\nExec=Spiel\\sZwei\n")
            << game;
        QTest::newRow("a second group of the same name is not read")
            << head + "[Desktop Entry]\nExec=game\n"
            << QString();
        QTest::newRow("the first of a key counts")
            << head + "Exec=game\nExec=\"@BIN@/Spiel Zwei\"\n"
            << game;
        QTest::newRow("TryExec installed") << head + "TryExec=game\nExec=game\n" << game;
        QTest::newRow("TryExec missing") << head + "TryExec=no-such-program\nExec=game\n"
                                         << QString();
        QTest::newRow("localised name")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Game\nName[fr]=Jeu\n"
                          "Name[de]=Spiel\nName[de_DE]=Spiel (DE)\nExec=game\n")
            << QStringLiteral("Spiel (DE)=@BIN@/game");
        QTest::newRow("language without country") << QByteArray(
            "[Desktop Entry]\nType=Application\nName=Game\nName[de]=Spiel\nExec=game\n")
                                                  << QStringLiteral("Spiel=@BIN@/game");
        QTest::newRow("blanks around = and CRLF line ends")
            << QByteArray("# comment\r\n[Desktop Entry]\r\nType = Application\r\n"
                          "Name = Game \r\nExec =  game %U\r\n")
            << game;
        static const char binary[] = "\x00\xff[Desktop Entry]\n\x00=\xfe\nExec\n=\n[";
        QTest::newRow("binary bytes") << QByteArray(binary, sizeof binary - 1) << QString();
        QTest::newRow("a very long line") << head + "Exec=" + QByteArray(200000, 'x') + "\n"
                                          << QString();
    }
    void entries()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        QDir(applications()).removeRecursively();
        QVERIFY(writeFile(applications() + QStringLiteral("/game.desktop"),
                          text.replace("@BIN@", m_bin.toUtf8())));
        QCOMPARE(programs(reader({applications()}).installedPrograms()),
                 QString(expected).replace(QStringLiteral("@BIN@"), m_bin));
    }

    // What is not a small regular file is not read, and nothing waits on
    // it: a FIFO without a writer, a device without an end, a file larger
    // than any entry. A good entry beside them is still listed.
    void filesThatAreNoEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a device") << "device";
        QTest::newRow("huge file") << "huge";
        QTest::newRow("folder") << "folder";
        QTest::newRow("dangling link") << "dangling";
    }
    void filesThatAreNoEntries()
    {
        QFETCH(QString, kind);
        QDir(applications()).removeRecursively();
        QVERIFY(QDir().mkpath(applications()));
        const QString bad = applications() + QStringLiteral("/bad.desktop");
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Game\nExec=game\n";
        if (kind == QLatin1String("fifo"))
            QCOMPARE(mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
        else if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), bad));
        else if (kind == QLatin1String("huge"))
            QVERIFY(writeFile(bad, entry + QByteArray(XdgApplications::kMaxEntrySize, '#')));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(bad));
        else
            QVERIFY(QFile::link(m_root.filePath(QStringLiteral("nowhere")), bad));
        QVERIFY(writeFile(applications() + QStringLiteral("/good.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Good\nExec=game\n"));
        QElapsedTimer took;
        took.start();
        QByteArray bytes;
        QVERIFY(!XdgApplications::readEntryFile(bad, &bytes));
        QCOMPARE(programs(reader({applications()}).installedPrograms()),
                 QStringLiteral("Good=") + m_bin + QStringLiteral("/game"));
        QVERIFY(took.elapsed() < 2000);
    }

    // The user's own entry stands for the system's of the same desktop
    // file ID (a sub-folder's name joined by "-"): it renames it, or hides
    // it with Hidden=true.
    void earlierFoldersWin()
    {
        const QString user = m_root.filePath(QStringLiteral("home/applications"));
        const QString system = m_root.filePath(QStringLiteral("system/applications"));
        QVERIFY(writeFile(user + QStringLiteral("/game.desktop"),
                          "[Desktop Entry]\nType=Application\nName=My game\nExec=game\n"));
        QVERIFY(writeFile(system + QStringLiteral("/game.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Game\nExec=game\n"));
        QVERIFY(writeFile(user + QStringLiteral("/vendor/zwei.desktop"),
                          "[Desktop Entry]\nHidden=true\n"));
        QVERIFY(writeFile(system + QStringLiteral("/vendor-zwei.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Zwei\nExec=\"Spiel\\sZwei\"\n"));
        QVERIFY(writeFile(system + QStringLiteral("/drei.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Drei\nExec=game-link\n"));
        auto listed = reader({user, system}).installedPrograms();
        std::sort(
            listed.begin(), listed.end(),
            [](const InstalledProgram& a, const InstalledProgram& b) { return a.name < b.name; });
        QCOMPARE(programs(listed), QStringLiteral("Drei=%1/game;My game=%1/game").arg(m_bin));
    }

    // The XDG folders as the environment names them, the user's first.
    void foldersFromTheEnvironment_data()
    {
        // "@": a private folder of this user's; "-": unset.
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("dataHome");
        QTest::addColumn<QByteArray>("dataDirs");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("set") << QByteArray("@") << QByteArray("@/data") << QByteArray("/a:/b/")
                             << QStringList{"@/data/applications", "/a/applications",
                                            "/b/applications"};
        QTest::newRow("unset") << QByteArray("@") << QByteArray() << QByteArray()
                               << QStringList{"@/.local/share/applications",
                                              "/usr/local/share/applications",
                                              "/usr/share/applications"};
        QTest::newRow("relative ones are not folders")
            << QByteArray("@") << QByteArray("data") << QByteArray("share::/usr/share")
            << QStringList{"@/.local/share/applications", "/usr/share/applications"};
        // A folder everyone may write to is no user's: another user could
        // plant an application there that the program chooser then offers.
        QTest::newRow("a data folder everyone may write to")
            << QByteArray("@") << QByteArray("/tmp") << QByteArray("/usr/share")
            << QStringList{"@/.local/share/applications", "/usr/share/applications"};
        QTest::newRow("no home: the system's alone")
            << QByteArray("-") << QByteArray() << QByteArray("/usr/share")
            << QStringList{"/usr/share/applications"};
    }
    void foldersFromTheEnvironment()
    {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, dataHome);
        QFETCH(QByteArray, dataDirs);
        QFETCH(QStringList, folders);
        QTemporaryDir mine;
        const QByteArray root = QFile::encodeName(mine.path());
        const QByteArray savedHome = qgetenv("HOME"), savedData = qgetenv("XDG_DATA_HOME"),
                         savedDirs = qgetenv("XDG_DATA_DIRS");
        if (home == "-")
            qunsetenv("HOME");
        else
            qputenv("HOME", home.replace('@', root));
        qputenv("XDG_DATA_HOME", dataHome.replace('@', root));
        qputenv("XDG_DATA_DIRS", dataDirs);
        const QStringList found = XdgApplications::applicationFolders();
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("XDG_DATA_DIRS", savedDirs);
        for (QString& folder : folders)
            folder.replace(QLatin1Char('@'), mine.path());
        QCOMPARE(found, folders);
    }

    void languages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("full") << "de_DE.UTF-8@euro"
                              << QStringList{"de_DE@euro", "de_DE", "de@euro", "de"};
        QTest::newRow("country") << "pt_BR.UTF-8" << QStringList{"pt_BR", "pt"};
        QTest::newRow("language") << "fr" << QStringList{"fr"};
        QTest::newRow("C") << "C.UTF-8" << QStringList{};
        QTest::newRow("POSIX") << "POSIX" << QStringList{};
        QTest::newRow("none") << "" << QStringList{};
    }
    void languages()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, keys);
        QCOMPARE(desktopEntryLanguages(locale), keys);
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntries)
#include "test_desktop_entries.moc"
