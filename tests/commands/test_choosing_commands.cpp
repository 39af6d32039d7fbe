// The commands through which the user chooses a file or a program, on a
// fake host whose chooser answers what the test says (no window, no X
// server): what each dialog asks, in the user's words and from the home
// folder; that the page is answered exactly the path chosen, which is then
// the one an export may write; that a cancel answers too; and the programs
// offered for a mode.

#include "commands/chosen_files.h"
#include "commands/command_registry.h"
#include "platform/platform.h"
#include "tests/support/command_answer.h"
#include "tests/support/fake_command_host.h"
#include "tests/support/listed_programs.h"
#include "tests/support/program_scope.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class TestChoosingCommands : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    std::unique_ptr<ProgramScope> m_program;
    FakeCommandHost m_host;

    std::shared_ptr<CommandAnswer> choose(const QString& command, const QString& chosen)
    {
        m_host.fileChoices.clear();
        m_host.chosenFile = chosen;
        return sendCommand(m_host, {{QStringLiteral("funcname"), command}});
    }
    // Exports the kept profile to `path` as the modes screen does.
    CommandAnswer exportTo(const QString& path)
    {
        return *sendCommand(m_host, {{"funcname", "saveXmlAs"},
                                     {"srcFilePath", "view/xml/profile0.xml"},
                                     {"desFilePath", path},
                                     {"xpath", "/root"}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        m_program = std::make_unique<ProgramScope>();
        QVERIFY(QDir().mkpath(m_program->file(QStringLiteral("view/xml"))));
        QFile profile(m_program->file(QStringLiteral("view/xml/profile0.xml")));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write("<?xml version=\"1.0\"?>\n<root><mode index=\"0\" dpi=\"800\"/></root>\n");
    }

    void dialogsAskInTheUsersWords_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("export") << "saveFileDialog" << true << "Export mode"
                                << QStringList{"Mode files (*.pfd)"} << "pfd";
        QTest::newRow("import") << "openFileDialog" << false << "Import mode"
                                << QStringList{"Mode files (*.pfd)"} << "";
        QTest::newRow("program") << "openFileDialogExe" << false << "Choose a program"
                                 << QStringList{"All files (*)"} << "";
    }
    void dialogsAskInTheUsersWords()
    {
        QFETCH(QString, command);
        QFETCH(bool, save);
        QFETCH(QString, title);
        QFETCH(QStringList, filters);
        QFETCH(QString, suffix);
        // A name as a user may give it: blanks, other scripts, no suffix.
        const QString chosen = m_home.filePath(QStringLiteral("mein Modus ü 2"));
        const auto answer = choose(command, chosen);
        QCOMPARE(m_host.fileChoices.size(), 1);
        const FileChoice& asked = m_host.fileChoices.at(0);
        QCOMPARE(asked.purpose == FileChoice::Purpose::Save, save);
        QCOMPARE(asked.title, title);
        QCOMPARE(asked.filters, filters);
        QCOMPARE(asked.defaultSuffix, suffix);
        // The user's home, which always exists, not a "Documents" in it.
        QCOMPARE(asked.folder, m_home.path());
        QCOMPARE(answer->count, 1);
        QVERIFY(answer->ok);
        QCOMPARE(answer->text, chosen);  // exactly: the page adds nothing
    }

    // A cancelled dialog answers the page, with a text the page knows, so
    // its wait (and its busy mark) ends; nothing is allowed by it.
    void aCancelledDialogAnswers_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("export") << "saveFileDialog";
        QTest::newRow("import") << "openFileDialog";
        QTest::newRow("program") << "openFileDialogExe";
    }
    void aCancelledDialogAnswers()
    {
        QFETCH(QString, command);
        const auto answer = choose(command, QString());
        QCOMPARE(m_host.fileChoices.size(), 1);
        QCOMPARE(answer->count, 1);
        QVERIFY(!answer->ok);
        QCOMPARE(answer->text, QStringLiteral("cancelled"));
    }

    // The export writes the path the save dialog answered, and only that:
    // a page that added ".pfd" to it afterwards would name a file the user
    // never approved, and is refused. An import's or a program's choice
    // does not let the page write.
    void theExportWritesThePathChosen()
    {
        const QString chosen = m_home.filePath(QStringLiteral("mode2.pfd"));
        QCOMPARE(choose(QStringLiteral("saveFileDialog"), chosen)->text, chosen);
        QCOMPARE(exportTo(chosen + QStringLiteral(".pfd")).text,
                 QStringLiteral("saveXmlAs desFilePath is failed!"));
        QVERIFY(!QFile::exists(chosen + QStringLiteral(".pfd")));
        QCOMPARE(exportTo(chosen).text, QStringLiteral("saveXmlAs success"));
        QVERIFY(QFileInfo(chosen).size() > 8);

        const QString opened = m_home.filePath(QStringLiteral("opened.pfd"));
        QCOMPARE(choose(QStringLiteral("openFileDialog"), opened)->text, opened);
        QCOMPARE(pageFilePath(opened, FileUse::Reading), opened);
        QCOMPARE(exportTo(opened).text, QStringLiteral("saveXmlAs desFilePath is failed!"));
        const QString program = m_home.filePath(QStringLiteral("game"));
        QCOMPARE(choose(QStringLiteral("openFileDialogExe"), program)->text, program);
        QVERIFY(pageFilePath(program, FileUse::Reading).isEmpty());
        QCOMPARE(exportTo(program).text, QStringLiteral("saveXmlAs desFilePath is failed!"));
    }

    // "listPrograms": the running programs and the installed applications,
    // once per program file, running first, each part by name; this
    // program itself, and what a process runs that is no file, are not
    // offered. Names from outside arrive as text.
    void listPrograms()
    {
        auto* processes = new ListedProcesses;
        auto* applications = new ListedApplications;
        platform::setProcessList(processes);
        platform::setInstalledPrograms(applications);
        const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        const QString game = m_home.filePath(QStringLiteral("game"));
        const QString tool = m_home.filePath(QStringLiteral("tool"));
        for (const QString& file : {game, tool})
            QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        processes->running = {game, tool, own, "", "/memfd:sealed-9f (x)", m_home.path()};
        applications->installed = {{"Game", game},
                                   {"editor", "/usr/bin/editor"},
                                   {"Editor again", "/usr/bin/editor"},
                                   {"Alpha \"α\" </script>", "/usr/bin/alpha"},
                                   {"Nothing", ""}};
        const CommandAnswer answer = *sendCommand(m_host, {{"funcname", "listPrograms"}});
        const int asked = processes->asked + applications->asked;
        platform::setProcessList(nullptr);
        platform::setInstalledPrograms(nullptr);
        QCOMPARE(answer.count, 1);
        QVERIFY(answer.ok);
        QJsonParseError error;
        const QJsonArray list = QJsonDocument::fromJson(answer.text.toUtf8(), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QStringList shown;
        for (const QJsonValue& entry : list) {
            const QJsonObject o = entry.toObject();
            shown << QStringLiteral("%1|%2|%3")
                         .arg(o.value("name").toString(), o.value("path").toString(),
                              o.value("running").toBool() ? QStringLiteral("running")
                                                          : QStringLiteral("-"));
        }
        QCOMPARE(shown, QStringList({"Game|" + game + "|running", "tool|" + tool + "|running",
                                     "Alpha \"α\" </script>|/usr/bin/alpha|-",
                                     "editor|/usr/bin/editor|-"}));
        QCOMPARE(asked, 2);  // each read once
    }
};

QTEST_GUILESS_MAIN(TestChoosingCommands)
#include "test_choosing_commands.moc"
