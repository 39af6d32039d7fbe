// The profile document commands through the real dispatcher, on a fake host
// (no window, no browser engine), on a small fixture profile in a temporary
// program folder.

#include "base/text_file.h"
#include "commands/chosen_files.h"
#include "commands/command_registry.h"
#include "commands/profile_commands.h"
#include "commands/profile_file.h"
#include "platform/mouse_settings.h"
#include "platform/platform.h"
#include "tests/support/command_answer.h"
#include "tests/support/fake_command_host.h"
#include "tests/support/program_folder.h"
#include "tests/support/program_scope.h"
#include "tests/support/recording_mouse_settings.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

}  // namespace

class TestProfileCommands : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;  // outside the program folder
    std::unique_ptr<ProgramScope> m_program;
    FakeCommandHost m_host;
    RecordingMouseSettings* m_mouse = nullptr;

    QString folder() const { return m_program->path(); }
    QString file(const QString& name) const
    {
        return folder() + QStringLiteral("/view/xml/") + name;
    }

    CommandAnswer run(const QByteArray& json)
    {
        const QVariantMap params = QJsonDocument::fromJson(json).object().toVariantMap();
        const CommandAnswer answer = *sendCommand(m_host, params);
        // Profile commands answer failures as texts, never with a code.
        [&] { QCOMPARE(answer.code, 0); }();
        return answer;
    }
    QString query(const QString& xpath,
                  const QString& path = QStringLiteral("view/xml/profile.xml"))
    {
        QJsonObject o{{"funcname", "queryProfile"}, {"filePath", path}, {"xpath", xpath}};
        return run(QJsonDocument(o).toJson(QJsonDocument::Compact)).text;
    }

private slots:
    void initTestCase()
    {
        m_program = std::make_unique<ProgramScope>(m_root.path() + QStringLiteral("/program"));
        QDir().mkpath(folder() + QStringLiteral("/view"));
        m_mouse = new RecordingMouseSettings;
        platform::setMouseSettings(m_mouse);
    }
    void cleanupTestCase()
    {
        m_host.docs.clear();
        m_program.reset();
        platform::setMouseSettings(nullptr);
    }
    // Every test starts from the fixture files and an empty cache.
    void init()
    {
        QDir(folder() + QStringLiteral("/view/xml")).removeRecursively();
        QVERIFY(copyFolder(QStringLiteral(TESK_PROFILE_FIXTURES),
                           folder() + QStringLiteral("/view/xml")));
        m_host.documents().clear();
        m_mouse->doubleClickTimes.clear();
    }

    // Each command's main path, then what the fixture holds afterwards.
    void commands_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("xpath");  // queried after the command
        QTest::addColumn<QString>("after");

        QTest::newRow("queryProfile")
            << QByteArray("{\"funcname\":\"queryProfile\",\"filePath\":\"view/xml/"
                          "profile.xml\",\"xpath\":\"//key[@id='2']\"}")
            << "<key id=\"2\" code=\"ab\" />\n"
            << ""
            << "";
        QTest::newRow("queryProfile: attribute is no node")
            << QByteArray("{\"funcname\":\"queryProfile\",\"filePath\":\"view/xml/"
                          "profile.xml\",\"xpath\":\"//key/@id\"}")
            << ""
            << ""
            << "";
        QTest::newRow("nodeCounterProfile: text and element")
            << QByteArray("{\"funcname\":\"nodeCounterProfile\",\"filePath\":\"view/xml/"
                          "profile.xml\",\"xpath\":\"//note\"}")
            << "2"
            << ""
            << "";
        QTest::newRow("nodeCounterProfile: nothing selected")
            << QByteArray("{\"funcname\":\"nodeCounterProfile\",\"filePath\":\"view/xml/"
                          "profile.xml\",\"xpath\":\"//none\"}")
            << "0"
            << ""
            << "";
        QTest::newRow("queryHexByte")
            << QByteArray("{\"funcname\":\"queryHexByte\",\"filePath\":\"view/xml/"
                          "profile.xml\",\"xpath\":\"//key[@id='1']\",\"args\":\"7,8,9\"}")
            << "7,1,8,3,%"
            << ""
            << "";
        QTest::newRow("queryHexByte: too few arguments")
            << QByteArray("{\"funcname\":\"queryHexByte\",\"filePath\":\"view/xml/"
                          "profile.xml\",\"xpath\":\"//key[@id='1']\",\"args\":\"7,,\"}")
            << "7,1,%,3,%"
            << ""
            << "";
        QTest::newRow("queryHexByte: no code")
            << QByteArray("{\"funcname\":\"queryHexByte\",\"filePath\":\"view/xml/"
                          "profile.xml\",\"xpath\":\"//mode\",\"args\":\"7\"}")
            << ""
            << ""
            << "";
        QTest::newRow("modifyProfile a;b = 1;") << QByteArray(
            "{\"funcname\":\"modifyProfile\",\"filePath\":\"view/xml/profile.xml\",\"xpath\":\"//"
            "mode\",\"attribute\":\"a;b;zz\",\"attributeValue\":\"1;\"}")
                                                << "modifyProfile success!"
                                                << "//mode[@index='1']"
                                                << "<mode index=\"1\" a=\"1\" b=\"\">";
        QTest::newRow("modifyProfileEx: two nodes")
            << QByteArray("{\"funcname\":\"modifyProfileEx\",\"filePath\":\"view/xml/"
                          "profile.xml\",\"xpath\":\"//mode\",\"subTreeString\":\"<x/><y/>\"}")
            << "modifyProfileEx success"
            << "/profile"
            << "<profile>\n\t<mode index=\"0\" a=\"x\" b=\"y\">\n\t\t<x />\n\t\t<y "
               "/>\n\t</mode>\n\t<mode index=\"1\" a=\"p\" b=\"q\" />\n</profile>\n";
        QTest::newRow("modifyProfileEx: nested selection")
            << QByteArray("{\"funcname\":\"modifyProfileEx\",\"filePath\":\"view/xml/"
                          "profile.xml\",\"xpath\":\"//mode | //key\",\"subTreeString\":\"<x/>\"}")
            << "modifyProfileEx success"
            << "//x"
            << "<x />\n";
        QTest::newRow("modifyRemoveProfile: node with its ancestor")
            << QByteArray("{\"funcname\":\"modifyRemoveProfile\",\"filePath\":\"view/xml/"
                          "profile.xml\",\"xpath\":\"//mode[1] | //key\"}")
            << "modifyRemoveProfile success"
            << "/profile/*"
            << "<mode index=\"1\" a=\"p\" b=\"q\">\n\t<note>text<b />\n\t</note>\n</mode>\n";
        QTest::newRow("modifyAddProfile 1;;2") << QByteArray(
            "{\"funcname\":\"modifyAddProfile\",\"filePath\":\"view/xml/profile.xml\",\"xpath\":\"/"
            "/"
            "note\",\"attribute\":\"p;q\",\"attributeValue\":\"1;;2\",\"addNodeName\":\"n\"}")
                                               << "modifyAddProfile success"
                                               << "//n"
                                               << "<n p=\"1\" q=\"2\" />\n";
        QTest::newRow("modifyReplaceProfile")
            << QByteArray("{\"funcname\":\"modifyReplaceProfile\",\"srcFilePath\":\"view/xml/"
                          "default.xml\",\"desFilePath\":\"view/xml/profile.xml\",\"srcXpath\":\"//"
                          "mode\",\"desXpath\":\"//mode[@index='1']\"}")
            << "modifyReplaceProfile success"
            << "/profile/mode[2]"
            << "<mode index=\"0\" a=\"default\" />\n";
        QTest::newRow("modifyReplaceProfile: first child")
            << QByteArray("{\"funcname\":\"modifyReplaceProfile\",\"srcFilePath\":\"view/xml/"
                          "default.xml\",\"desFilePath\":\"view/xml/profile.xml\",\"srcXpath\":\"//"
                          "mode\",\"desXpath\":\"//mode[1]\"}")
            << "modifyReplaceProfile success"
            << "/profile/mode[1]/@a"
            << "";
        QTest::newRow("modifyReplaceProfile: source selects nothing")
            << QByteArray("{\"funcname\":\"modifyReplaceProfile\",\"srcFilePath\":\"view/xml/"
                          "default.xml\",\"desFilePath\":\"view/xml/profile.xml\",\"srcXpath\":\"//"
                          "none\",\"desXpath\":\"//mode[1]\"}")
            << "modifyReplaceProfile success"
            << "//mode[@index='0']"
            << "";
        QTest::newRow("modifyReplaceProfile: target selects nothing")
            << QByteArray("{\"funcname\":\"modifyReplaceProfile\",\"srcFilePath\":\"view/xml/"
                          "default.xml\",\"desFilePath\":\"view/xml/profile.xml\",\"srcXpath\":\"//"
                          "mode\",\"desXpath\":\"//none\"}")
            << "modifyReplaceProfile success"
            << "//mode[@a='default']"
            << "";
        QTest::newRow("resetProfile")
            << QByteArray("{\"funcname\":\"resetProfile\",\"srcFilePath\":\"view/xml/"
                          "default.xml\",\"desFilePath\":\"view/xml/profile.xml\"}")
            << "resetProfile success"
            << "//mode"
            << "<mode index=\"0\" a=\"default\" />\n";
    }
    void commands()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, answer);
        QFETCH(QString, xpath);
        QFETCH(QString, after);
        const CommandAnswer a = run(request);
        QCOMPARE(a.count, 1);
        QVERIFY(a.ok);
        QCOMPARE(a.text, answer);
        if (!xpath.isEmpty()) {
            const QString got = query(xpath);
            if (after.endsWith('>') && !after.endsWith("/>\n"))
                QVERIFY2(got.startsWith(after), qPrintable(got));
            else
                QCOMPARE(got, after);
        }
        // Nothing reaches the disk before a flush.
        QCOMPARE(readBytes(file("profile.xml")),
                 readBytes(QStringLiteral(TESK_PROFILE_FIXTURES "/profile.xml")));
    }

    // A profile edit changes the document only: this program's double-click
    // time (which the system screen reads where the desktop keeps none) and
    // the desktop's stay as they were, whether the edit goes through, lacks
    // a member (no answer) or names no node. The answers stay the same.
    void modifyProfileLeavesTheDoubleClickTimeAlone()
    {
        QApplication::setDoubleClickInterval(410);
        const CommandAnswer missing = run(
            "{\"funcname\":\"modifyProfile\",\"filePath\":\"view/xml/profile.xml\",\"xpath\":\"//"
            "mode\",\"attribute\":\"a\"}");
        QCOMPARE(missing.count, 0);
        QCOMPARE(QApplication::doubleClickInterval(), 410);
        const CommandAnswer edit = run(
            "{\"funcname\":\"modifyProfile\",\"filePath\":\"view/xml/profile.xml\",\"xpath\":\"//"
            "mode\",\"attribute\":\"a\",\"attributeValue\":\"z\"}");
        QCOMPARE(edit.text, QStringLiteral("modifyProfile success!"));
        const CommandAnswer nothing = run(
            "{\"funcname\":\"modifyProfile\",\"filePath\":\"view/xml/profile.xml\",\"xpath\":\"//"
            "none\",\"attribute\":\"a\",\"attributeValue\":\"z\"}");
        QCOMPARE(nothing.text, QStringLiteral("modifyProfile success!"));
        QCOMPARE(QApplication::doubleClickInterval(), 410);
        QVERIFY(m_mouse->doubleClickTimes.isEmpty());
    }

    // Failure texts for a kept text that does not parse, and for an
    // expression that is not XPath; silence for a missing file or member.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        const QStringList names{"queryProfile",    "nodeCounterProfile",  "modifyProfile",
                                "modifyProfileEx", "modifyRemoveProfile", "modifyAddProfile",
                                "queryHexByte"};
        const QStringList texts{
            "queryProfile load xml file failed!",  "nodeCounterProfile load xml file failed!",
            "modifyProfile load xml file failed!", "modifyProfileEx load xml file failed!",
            "modifyProfile load xml file failed!", "modifyProfile load xml file failed!",
            "modifyProfile load xml file failed!"};
        for (int i = 0; i < names.size(); ++i) {
            for (const QString& mode : {QStringLiteral("broken"), QStringLiteral("bad xpath"),
                                        QStringLiteral("missing file")}) {
                QJsonObject o{{"funcname", names[i]},
                              {"attribute", "a"},
                              {"attributeValue", "1"},
                              {"subTreeString", "<x/>"},
                              {"args", "1"},
                              {"addNodeName", "n"},
                              {"filePath", mode == "broken"         ? "view/xml/broken.xml"
                                           : mode == "missing file" ? "view/xml/none.xml"
                                                                    : "view/xml/profile.xml"},
                              {"xpath", mode == "bad xpath" ? "//[" : "//mode"}};
                QTest::addRow("%s, %s", qPrintable(names[i]), qPrintable(mode))
                    << QJsonDocument(o).toJson(QJsonDocument::Compact)
                    << (mode == "missing file" ? 0 : 1)
                    << (mode == "missing file" ? QString() : texts[i]);
            }
        }
        QTest::newRow("modifyAddProfile without addNodeName")
            << QByteArray("{\"funcname\":\"modifyAddProfile\",\"filePath\":\"view/xml/"
                          "profile.xml\",\"xpath\":\"//"
                          "mode\",\"attribute\":\"a\",\"attributeValue\":\"1\"}")
            << 1 << "modifyProfile load xml file failed!";
        // A name that is not an XML name would store a document that no
        // longer parses: refused, the document untouched.
        QTest::newRow("modifyAddProfile element name with a space") << QByteArray(
            "{\"funcname\":\"modifyAddProfile\",\"filePath\":\"view/xml/profile.xml\","
            "\"xpath\":\"//mode\",\"addNodeName\":\"a b\",\"attribute\":\"a\","
            "\"attributeValue\":\"1\"}") << 1 << "modifyProfile load xml file failed!";
        QTest::newRow("modifyAddProfile attribute name with a NUL") << QByteArray(
            "{\"funcname\":\"modifyAddProfile\",\"filePath\":\"view/xml/profile.xml\","
            "\"xpath\":\"//mode\",\"addNodeName\":\"key\",\"attribute\":\"x\\u0000y\","
            "\"attributeValue\":\"1\"}") << 1 << "modifyProfile load xml file failed!";
        QTest::newRow("modifyReplaceProfile broken source")
            << QByteArray("{\"funcname\":\"modifyReplaceProfile\",\"srcFilePath\":\"view/xml/"
                          "broken.xml\",\"desFilePath\":\"view/xml/profile.xml\",\"srcXpath\":\"/"
                          "\",\"desXpath\":\"/\"}")
            << 1 << "modifyReplaceProfile load xml file failed!";
        QTest::newRow("saveXmlAs broken source")
            << QByteArray("{\"funcname\":\"saveXmlAs\",\"srcFilePath\":\"view/xml/"
                          "broken.xml\",\"desFilePath\":\"/tmp/x.pfd\",\"xpath\":\"/\"}")
            << 1 << "saveXmlAs load xml file failed!";
        QTest::newRow("resetProfile missing source")
            << QByteArray("{\"funcname\":\"resetProfile\",\"srcFilePath\":\"view/xml/"
                          "none.xml\",\"desFilePath\":\"view/xml/profile.xml\"}")
            << 0 << "";
        QTest::newRow("member missing")
            << QByteArray("{\"funcname\":\"queryProfile\",\"filePath\":\"view/xml/profile.xml\"}")
            << 0 << "";
        QTest::newRow("savexml with nothing kept")
            << QByteArray("{\"funcname\":\"savexml\"}") << 0 << "";
    }
    void failures()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, count);
        QFETCH(QString, text);
        const CommandAnswer a = run(request);
        QCOMPARE(a.count, count);
        if (count) {
            QVERIFY(!a.ok);
            QCOMPARE(a.text, text);
        }
        QVERIFY(m_host.documents().changedPaths().isEmpty());
        QVERIFY(!m_host.documents().isKept(file("none.xml")));
    }

    void cacheSemantics()
    {
        const QString before = query("//key[@id='2']");
        QVERIFY(
            writeBytes(file("profile.xml"), "<profile><key id=\"2\" code=\"changed\"/></profile>"));
        QCOMPARE(query("//key[@id='2']"), before);  // the kept text is the document
        QVERIFY(
            m_host.documents().changedPaths().isEmpty());  // reading alone keeps nothing pending

        const CommandAnswer reset = run("{\"funcname\":\"resetProfile\",\"srcFilePath\":\"view/xml/"
                                        "default.xml\",\"desFilePath\":\"view/xml/profile.xml\"}");
        QCOMPARE(reset.text, QStringLiteral("resetProfile success"));
        QCOMPARE(m_host.documents().changedPaths(), QStringList{file("profile.xml")});
        QCOMPARE(readBytes(file("profile.xml")),
                 QByteArray("<profile><key id=\"2\" code=\"changed\"/></profile>"));

        run("{\"funcname\":\"modifyProfile\",\"filePath\":\"view/xml/profile.xml\",\"xpath\":\"//"
            "mode\",\"attribute\":\"a\",\"attributeValue\":\"é\"}");
        const CommandAnswer saved = run("{\"funcname\":\"savexml\"}");
        QCOMPARE(saved.text, QStringLiteral("save xml success"));
        QVERIFY(m_host.documents().changedPaths().isEmpty());
        QCOMPARE(readBytes(file("profile.xml")),
                 QByteArray("<?xml version=\"1.0\"?>\r\n<profile>\r\n\t<mode index=\"0\" "
                            "a=\"\xC3\xA9\" />\r\n</profile>\r\n"));
    }

    // Edits work on the kept tree: every later command sees them, a
    // document replaced as a whole ("resetProfile") is parsed anew, a
    // document copied into itself copies what it held before, and a text
    // that does not parse stays a failure until it is replaced.
    void keptTrees()
    {
        run("{\"funcname\":\"modifyProfile\",\"filePath\":\"view/xml/default.xml\",\"xpath\":\"//"
            "mode\",\"attribute\":\"a\",\"attributeValue\":\"edited\"}");
        QCOMPARE(query("//mode", "view/xml/default.xml"),
                 QStringLiteral("<mode index=\"0\" a=\"edited\" />\n"));
        run("{\"funcname\":\"resetProfile\",\"srcFilePath\":\"view/xml/"
            "default.xml\",\"desFilePath\":"
            "\"view/xml/profile.xml\"}");
        QCOMPARE(query("//mode"), QStringLiteral("<mode index=\"0\" a=\"edited\" />\n"));
        QCOMPARE(run("{\"funcname\":\"nodeCounterProfile\",\"filePath\":\"view/xml/profile.xml\","
                     "\"xpath\":\"/profile\"}")
                     .text,
                 QStringLiteral("1"));

        const CommandAnswer self =
            run("{\"funcname\":\"modifyReplaceProfile\",\"srcFilePath\":\"view/xml/"
                "default.xml\",\"desFilePath\":\"view/xml/default.xml\",\"srcXpath\":"
                "\"/profile\",\"desXpath\":\"//mode\"}");
        QCOMPARE(self.text, QStringLiteral("modifyReplaceProfile success"));
        QCOMPARE(query("/profile", "view/xml/default.xml"),
                 QStringLiteral("<profile>\n\t<profile>\n\t\t<mode index=\"0\" a=\"edited\" "
                                "/>\n\t</profile>\n</profile>\n"));

        const QByteArray broken =
            "{\"funcname\":\"queryProfile\",\"filePath\":\"view/xml/broken.xml\",\"xpath\":\"/\"}";
        QCOMPARE(run(broken).text, QStringLiteral("queryProfile load xml file failed!"));
        QCOMPARE(run(broken).text, QStringLiteral("queryProfile load xml file failed!"));
        run("{\"funcname\":\"resetProfile\",\"srcFilePath\":\"view/xml/"
            "default.xml\",\"desFilePath\":"
            "\"view/xml/broken.xml\"}");
        QVERIFY(run(broken).ok);

        QVERIFY(run("{\"funcname\":\"savexml\"}").ok);
        QCOMPARE(readBytes(file("profile.xml")),
                 QByteArray("<?xml version=\"1.0\"?>\r\n<profile>\r\n\t<mode index=\"0\" "
                            "a=\"edited\" />\r\n</profile>\r\n"));
    }

    void declarationAndCommentsGoAfterAChange()
    {
        run("{\"funcname\":\"modifyProfile\",\"filePath\":\"view/xml/profile.xml\",\"xpath\":\"//"
            "none\",\"attribute\":\"a\",\"attributeValue\":\"1\"}");
        const CommandAnswer saved = run("{\"funcname\":\"savexml\"}");
        QVERIFY(saved.ok);
        const QByteArray bytes = readBytes(file("profile.xml"));
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\"?>\r\n<profile>"));
        QVERIFY(!bytes.contains("<!--"));
        QVERIFY(!bytes.contains("encoding"));
    }

    // A file that cannot be written stops the flush: earlier ones are
    // written, it and the later ones stay pending; none is ever truncated.
    void flushStopsAtAFailedWrite()
    {
        const QString first = file("first.xml"), big = file("big.xml"), last = file("last.xml");
        for (const QString& p : {first, big, last})
            QVERIFY(writeBytes(p, "<old/>"));
        m_host.documents().store(first, "<new/>");
        m_host.documents().store(big, QString(64 * 1024, 'x'));
        m_host.documents().store(last, "<new/>");

        CommandAnswer a;
        {
            const FileSizeLimit diskFull(16 * 1024);  // the disk fills up during the second file
            a = run("{\"funcname\":\"savexml\"}");
        }

        QCOMPARE(a.count, 0);
        QCOMPARE(readBytes(first), QByteArray("<new/>"));
        QCOMPARE(readBytes(big), QByteArray("<old/>"));
        QCOMPARE(readBytes(last), QByteArray("<old/>"));
        QCOMPARE(m_host.documents().changedPaths(), (QStringList{big, last}));
        // No temporary file left, hidden or not.
        QCOMPARE(QDir(folder() + "/view/xml").entryList(QDir::Files | QDir::Hidden).size(), 6);

        // The next flush writes the rest.
        const CommandAnswer again = run("{\"funcname\":\"savexml\"}");
        QVERIFY(again.ok);
        QCOMPARE(readBytes(last), QByteArray("<new/>"));
    }

    void exportAndImport()
    {
        const QString pfd = m_root.path() + QStringLiteral("/mode one.pfd");
        QJsonObject save{{"funcname", "saveXmlAs"},
                         {"srcFilePath", "view/xml/profile.xml"},
                         {"desFilePath", pfd},
                         {"xpath", "//mode[@index='1']"}};
        // Outside the program folder: only a file the user chose in the dialog.
        QCOMPARE(run(QJsonDocument(save).toJson()).text,
                 QStringLiteral("saveXmlAs desFilePath is failed!"));
        QVERIFY(!QFile::exists(pfd));
        rememberChosenFile(pfd, FileUse::Writing);
        QCOMPARE(run(QJsonDocument(save).toJson()).text, QStringLiteral("saveXmlAs success"));
        const QByteArray bytes = readBytes(pfd);
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<mode index=\"1\" a=\"p\" "
                               "b=\"q\">\n\t<note>text<b />\n\t</note>\n</mode>\n";
        const QByteArray b64 = xml.toBase64();
        QCOMPARE(bytes.left(8), QByteArray("\x0A\x0B\x0C\x0D", 4)
                                    + QByteArray::fromHex(
                                        QByteArray::number(b64.size(), 16).rightJustified(8, '0')));
        QCOMPARE(bytes.mid(8), b64);

        QJsonObject import{{"funcname", "modifyReplaceProfileEx"},
                           {"srcFilePath", pfd},
                           {"desFilePath", "view/xml/default.xml"},
                           {"srcXpath", ""},
                           {"desXpath", "//mode"}};
        QCOMPARE(run(QJsonDocument(import).toJson()).text,
                 QStringLiteral("modifyReplaceProfile success"));
        QCOMPARE(query("//mode", "view/xml/default.xml"),
                 QStringLiteral(
                     "<mode index=\"0\" a=\"default\">\n\t<note>text<b />\n\t</note>\n</mode>\n"));

        // Bad exported files are refused and change nothing.
        const QByteArray good = bytes;
        const QList<QByteArray> bad{good.left(6), good.left(20),
                                    QByteArray("\x0D\x0C\x0B\x0A", 4) + good.mid(4),
                                    good.left(4) + QByteArray("\xFF\xFF\xFF\xF0", 4) + good.mid(8),
                                    encodeProfileFile("<not xml")};
        const QString before = query("//mode", "view/xml/default.xml");
        for (const QByteArray& b : bad) {
            QVERIFY(writeBytes(pfd, b));
            const CommandAnswer a = run(QJsonDocument(import).toJson());
            QCOMPARE(a.count, 1);
            QCOMPARE(a.text, QStringLiteral("modifyReplaceProfile load xml file failed!"));
        }
        QFile::remove(pfd);
        QCOMPARE(run(QJsonDocument(import).toJson()).text,
                 QStringLiteral("modifyReplaceProfile load xml file failed!"));
        QCOMPARE(query("//mode", "view/xml/default.xml"), before);

        save["desFilePath"] = m_root.path() + QStringLiteral("/no/such/folder/x.pfd");
        rememberChosenFile(save["desFilePath"].toString(), FileUse::Writing);
        QCOMPARE(run(QJsonDocument(save).toJson()).text,
                 QStringLiteral("saveXmlAs desFilePath is failed!"));
    }

    // Whatever path the page names, nothing outside the program folder is
    // read or written: not through "..", not through a link, not a device or
    // a folder, not a huge file; and the client keeps answering.
    void pageStaysInsideTheProgramFolder_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("count");  // answers
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, const QJsonObject& o, int count, const char* text) {
            QTest::newRow(name) << QJsonDocument(o).toJson(QJsonDocument::Compact) << count
                                << QString::fromUtf8(text);
        };
        row("query through ..",
            {{"funcname", "queryProfile"}, {"filePath", "../outside.xml"}, {"xpath", "/"}}, 0, "");
        row("query through a link",
            {{"funcname", "queryProfile"}, {"filePath", "view/xml/link.xml"}, {"xpath", "/"}}, 0,
            "");
        row("modify through a link",
            {{"funcname", "modifyProfile"},
             {"filePath", "view/xml/link.xml"},
             {"xpath", "//a"},
             {"attribute", "v"},
             {"attributeValue", "2"}},
            0, "");
        row("reset over a file outside",
            {{"funcname", "resetProfile"},
             {"srcFilePath", "view/xml/default.xml"},
             {"desFilePath", "../outside.xml"}},
            0, "");
        row("absolute path",
            {{"funcname", "queryProfile"}, {"filePath", "/../../outside.xml"}, {"xpath", "/"}}, 0,
            "");
        row("/dev/zero",
            {{"funcname", "queryProfile"},
             {"filePath", "../../../../../../dev/zero"},
             {"xpath", "/"}},
            0, "");
        row("link to /dev/zero",
            {{"funcname", "queryProfile"}, {"filePath", "view/xml/zero.xml"}, {"xpath", "/"}}, 0,
            "");
        row("a folder", {{"funcname", "queryProfile"}, {"filePath", "view/xml"}, {"xpath", "/"}}, 0,
            "");
        row("over 16 MiB",
            {{"funcname", "queryProfile"}, {"filePath", "view/xml/huge.xml"}, {"xpath", "/"}}, 0,
            "");
        row("export outside, not chosen",
            {{"funcname", "saveXmlAs"},
             {"srcFilePath", "view/xml/profile.xml"},
             {"desFilePath", "../outside.xml"},
             {"xpath", "/"}},
            1, "saveXmlAs desFilePath is failed!");
        row("import from outside, not chosen",
            {{"funcname", "modifyReplaceProfileEx"},
             {"srcFilePath", "../outside.pfd"},
             {"desFilePath", "view/xml/profile.xml"},
             {"srcXpath", ""},
             {"desXpath", "//mode"}},
            1, "modifyReplaceProfile load xml file failed!");
        row("import from /dev/zero",
            {{"funcname", "modifyReplaceProfileEx"},
             {"srcFilePath", "/dev/zero"},
             {"desFilePath", "view/xml/profile.xml"},
             {"srcXpath", ""},
             {"desXpath", "//mode"}},
            1, "modifyReplaceProfile load xml file failed!");
    }
    void pageStaysInsideTheProgramFolder()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, count);
        QFETCH(QString, text);
        const QString outside = m_root.path() + QStringLiteral("/outside.xml");
        const QByteArray original = "<root><a v=\"1\"/></root>";
        QVERIFY(writeBytes(outside, original));
        QVERIFY(writeBytes(m_root.path() + QStringLiteral("/outside.pfd"),
                           encodeProfileFile("<mode><x/></mode>")));
        QFile::remove(file("link.xml"));
        QFile::remove(file("zero.xml"));
        QVERIFY(QFile::link(outside, file("link.xml")));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file("zero.xml")));
        QFile huge(file("huge.xml"));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(kMaxReadFileSize + 1));
        huge.close();

        const CommandAnswer a = run(request);
        QCOMPARE(a.count, count);
        if (count)
            QCOMPARE(a.text, text);
        run("{\"funcname\":\"savexml\"}");
        QCOMPARE(readBytes(outside), original);
        QVERIFY(m_host.documents().changedPaths().isEmpty());
        // The client goes on answering.
        QVERIFY(!query("//mode").isEmpty());
        QFile::remove(file("huge.xml"));
    }

    // Only the document folders hold documents: a hostile page cannot turn
    // the program's files into XML, edit the configuration (its version
    // guards against old updates), make the installed-copy marker, or put a
    // page of its own where pages are looked for.
    void onlyTheDocumentFoldersHoldDocuments_data()
    {
        QTest::addColumn<QByteArray>("request");
        const auto row = [](const char* name, const QJsonObject& o) {
            QTest::newRow(name) << QJsonDocument(o).toJson(QJsonDocument::Compact);
        };
        for (const char* target :
             {"Updater", "libhx.so", "installed-copy", "view/index.html", "view/page.version",
              "Resources/profiles/conf.xml", "view/xml/../../Updater"}) {
            row(qPrintable(QStringLiteral("reset over %1").arg(QLatin1String(target))),
                {{"funcname", "resetProfile"},
                 {"srcFilePath", "view/xml/default.xml"},
                 {"desFilePath", target}});
            row(qPrintable(QStringLiteral("export over %1").arg(QLatin1String(target))),
                {{"funcname", "saveXmlAs"},
                 {"srcFilePath", "view/xml/profile.xml"},
                 {"desFilePath", target},
                 {"xpath", "/"}});
            row(qPrintable(QStringLiteral("copy into %1").arg(QLatin1String(target))),
                {{"funcname", "modifyReplaceProfile"},
                 {"srcFilePath", "view/xml/profile.xml"},
                 {"desFilePath", target},
                 {"srcXpath", "/profile"},
                 {"desXpath", "/*"}});
        }
        row("configuration version lowered", {{"funcname", "modifyProfile"},
                                              {"filePath", "Resources/profiles/conf.xml"},
                                              {"xpath", "//client"},
                                              {"attribute", "version"},
                                              {"attributeValue", "0"}});
        row("configuration replaced", {{"funcname", "modifyProfileEx"},
                                       {"filePath", "Resources/profiles/conf.xml"},
                                       {"xpath", "/root"},
                                       {"subTreeString", "<client version=\"0\"/>"}});
        row("configuration read", {{"funcname", "queryProfile"},
                                   {"filePath", "Resources/profiles/conf.xml"},
                                   {"xpath", "/"}});
    }
    void onlyTheDocumentFoldersHoldDocuments()
    {
        QFETCH(QByteArray, request);
        const QMap<QString, QByteArray> files{
            {QStringLiteral("Updater"), "\x7f"
                                        "ELF the updater"},
            {QStringLiteral("libhx.so"), "\x7f"
                                         "ELF the device library"},
            {QStringLiteral("view/index.html"), "<p>the page</p>"},
            {QStringLiteral("Resources/profiles/conf.xml"),
             "<?xml version=\"1.0\"?>\n<root>\n\t<client version=\"1.0.0\" />\n</root>\n"}};
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(writeBytes(folder() + QLatin1Char('/') + it.key(), it.value()));
        const CommandAnswer a = run(request);
        QVERIFY(!a.ok);
        run("{\"funcname\":\"savexml\"}");
        m_host.flushPendingDocuments();
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QCOMPARE(readBytes(folder() + QLatin1Char('/') + it.key()), it.value());
        QVERIFY(!QFileInfo::exists(folder() + QStringLiteral("/installed-copy")));
        QVERIFY(!QFileInfo::exists(folder() + QStringLiteral("/view/page.version")));
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QFile::remove(folder() + QLatin1Char('/') + it.key());
    }

    // Inside the document folders the commands work as ever: a document
    // beside the configuration, and an export kept with the profiles.
    void documentFoldersWork()
    {
        QVERIFY(writeBytes(folder() + QStringLiteral("/Resources/profiles/extra.xml"),
                           "<extra><x v=\"1\"/></extra>"));
        QCOMPARE(query(QStringLiteral("//x"), QStringLiteral("Resources/profiles/extra.xml")),
                 QStringLiteral("<x v=\"1\" />\n"));
        QJsonObject save{{"funcname", "saveXmlAs"},
                         {"srcFilePath", "view/xml/profile.xml"},
                         {"desFilePath", "view/xml/kept.pfd"},
                         {"xpath", "/profile"}};
        QCOMPARE(run(QJsonDocument(save).toJson()).text, QStringLiteral("saveXmlAs success"));
        QByteArray xml;
        QVERIFY(decodeProfileFile(readBytes(file("kept.pfd")), &xml));
        QVERIFY(xml.contains("<profile"));
        QFile::remove(folder() + QStringLiteral("/Resources/profiles/extra.xml"));
    }

    // A folder swapped for a link after a document was read does not lead
    // its write out: the flush checks again and writes through the folder it
    // checked, following no link.
    void folderSwappedForALinkIsNotWrittenThrough()
    {
        QVERIFY(run("{\"funcname\":\"modifyProfile\",\"filePath\":\"view/xml/profile.xml\","
                    "\"xpath\":\"//mode\",\"attribute\":\"dpi\",\"attributeValue\":\"7\"}")
                    .ok);
        const QString outside = m_root.path() + QStringLiteral("/swapped");
        QVERIFY(writeBytes(outside + QStringLiteral("/profile.xml"), "<outside/>"));
        const QString xmlFolder = folder() + QStringLiteral("/view/xml");
        QVERIFY(QDir().rename(xmlFolder, xmlFolder + QStringLiteral(".moved")));
        QVERIFY(QFile::link(outside, xmlFolder));
        run("{\"funcname\":\"savexml\"}");
        QCOMPARE(readBytes(outside + QStringLiteral("/profile.xml")), QByteArray("<outside/>"));
        QFile::remove(xmlFolder);
        QVERIFY(QDir().rename(xmlFolder + QStringLiteral(".moved"), xmlFolder));
        QDir(outside).removeRecursively();
    }

    // A profile is UTF-8 whatever its declaration says.
    // A file's bytes are read as UTF-8 the one way, whether or not they
    // need decoding: a byte-order mark goes, CR LF becomes LF, and a broken
    // or overlong sequence, an encoded surrogate or a cut-off sequence reads
    // as the replacement character, as a text stream decodes them.
    void fileBytesDecodeAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("value");   // the bytes of an attribute value
        QTest::addColumn<QByteArray>("before");  // what comes before the document
        QTest::newRow("clean") << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x96\xB1")
                               << QByteArray();
        QTest::newRow("mark and CR LF") << QByteArray("x") << QByteArray("\xEF\xBB\xBF\r\n");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QByteArray();
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QByteArray();
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QByteArray();
        QTest::newRow("stray continuation") << QByteArray("a\x80"
                                                          "b")
                                            << QByteArray();
        QTest::newRow("cut off") << QByteArray("\xE2\x82") << QByteArray();
    }
    void fileBytesDecodeAsUtf8()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, before);
        const QByteArray bytes = before + "<profile><mode a=\"" + value + "\"/></profile>";
        QVERIFY(writeBytes(file("bytes.xml"), bytes));
        QTextStream stream(bytes);
        stream.setCodec("UTF-8");
        const QString text = stream.readAll().replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const QString decoded = text.mid(text.indexOf(QLatin1String("a=\"")) + 3);
        QCOMPARE(query("//mode", QStringLiteral("view/xml/bytes.xml")),
                 QStringLiteral("<mode a=\"") + decoded.left(decoded.indexOf(QLatin1Char('"')))
                     + QStringLiteral("\" />\n"));
        // Written back after an edit, the document is well-formed UTF-8.
        run("{\"funcname\":\"modifyAddProfile\",\"filePath\":\"view/xml/bytes.xml\",\"xpath\":\"//"
            "mode\",\"addNodeName\":\"k\",\"attribute\":\"x\",\"attributeValue\":\"1\"}");
        QVERIFY(run("{\"funcname\":\"savexml\"}").ok);
        const QByteArray written = readBytes(file("bytes.xml"));
        QCOMPARE(QString::fromUtf8(written).toUtf8(), written);
    }

    void utf8WhateverTheDeclaration()
    {
        QVERIFY(writeBytes(file("latin.xml"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                              "<profile><mode name=\"\xC3\xA9\"/></profile>"));
        QCOMPARE(query("//mode", QStringLiteral("view/xml/latin.xml")),
                 QString::fromUtf8("<mode name=\"\xC3\xA9\" />\n"));
    }

    void xmlNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("letters") << "mode" << true;
        QTest::newRow("underscore, digits, dash, dot") << "_a1-b.c" << true;
        QTest::newRow("prefix") << "x:key" << true;
        QTest::newRow("Chinese") << QString::fromUtf8("鼠标") << true;
        QTest::newRow("outside the BMP") << QString::fromUtf8("a\xF0\x90\x80\x80") << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space") << "a b" << false;
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) << false;
        QTest::newRow("starts with a digit") << "1a" << false;
        QTest::newRow("starts with a dash") << "-a" << false;
        QTest::newRow("angle bracket") << "a<" << false;
        QTest::newRow("quote") << "a\"" << false;
        QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD800) << false;
    }
    void xmlNames()
    {
        QFETCH(QString, name);
        QTEST(isXmlName(name), "valid");
    }

    void profileFileCodec()
    {
        QByteArray xml;
        QVERIFY(decodeProfileFile(encodeProfileFile("<a/>"), &xml));
        QCOMPARE(xml, QByteArray("<a/>"));
        QVERIFY(!decodeProfileFile(QByteArray("\x0A\x0B\x0C\x0D\x7F\xFF\xFF\xFF", 8), &xml));
        QCOMPARE(fillHexByteCode("%,%", "1,2,3"), QStringLiteral("1,2"));
        QCOMPARE(fillHexByteCode("a,b", "1"), QStringLiteral("a,b"));
        QCOMPARE(fillHexByteCode("%,%,%,%,%", "1,2,3,4,5"), QStringLiteral("1,2,3,4,%"));
    }
};

QTEST_MAIN(TestProfileCommands)
#include "test_profile_commands.moc"
