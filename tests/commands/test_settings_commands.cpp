// The settings, system and user-interface commands through the real
// dispatcher, on a fake host (no window, no browser engine), with the
// shipped conf.xml in a private program folder, real X11 hot keys and
// pointer control and the XDG autostart entry. The file dialogs' commands
// are test_choosing_commands'; what the main window does as their host is
// the file dialog's test (test_file_dialog).

#include "base/client_configuration.h"
#include "base/globals.h"
#include "base/ui_texts.h"
#include "commands/autostart_entry.h"
#include "commands/command_registry.h"
#include "platform/desktop_hand_off.h"
#include "platform/global_hotkeys.h"
#include "platform/mouse_settings.h"
#include "platform/platform.h"
#include "shell/global_shortcut.h"
#include "shell/system_tray.h"
#include "tests/support/command_answer.h"
#include "tests/support/fake_command_host.h"
#include "tests/support/program_folder.h"
#include "tests/support/program_scope.h"
#include "tests/support/recording_mouse_settings.h"
#include "tests/support/recording_shell.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class TestSettingsCommands : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    std::unique_ptr<ProgramScope> m_program;
    FakeCommandHost m_host;
    QWidget m_trayParent;

    QString confFile() const { return ClientConfiguration::filePath(); }
    QString autostartEntry() const
    {
        return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))
               + QStringLiteral("/autostart/org.tesk.Tesk.desktop");
    }

    // Dispatches one request; the answer may come later (dialogs).
    std::shared_ptr<CommandAnswer> send(const QVariantMap& params)
    {
        return sendCommand(m_host, params);
    }
    CommandAnswer run(const QVariantMap& params) { return *send(params); }
    CommandAnswer setConf(const QString& key, const QString& value)
    {
        return run({{"funcname", "setConf"}, {"confKey", key}, {"confValue", value}});
    }

    // Runs "openUrl" as the page's bridge would hand it over: `gesture`
    // when the user had just clicked or pressed a key in the page's main
    // frame. What reached the desktop goes to `reached`.
    CommandAnswer openUrl(const QString& url, bool gesture, QStringList* reached)
    {
        auto* shell = new RecordingShell;
        platform::setShell(shell);
        CallbackPtr callback;
        auto answer = answerRecord(&callback);
        callback->setUserGesture(gesture);
        dispatchCommand(m_host, QStringLiteral("openUrl"), {{"funcname", "openUrl"}, {"url", url}},
                        callback);
        *reached = shell->opened;
        platform::setShell(nullptr);
        return *answer;
    }

private slots:
    void initTestCase()
    {
        // A private home: the autostart entry goes there.
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        m_program = std::make_unique<ProgramScope>();
        const QString conf = QStringLiteral("/Resources/profiles/conf.xml");
        QVERIFY(QDir().mkpath(QFileInfo(m_program->path() + conf).path()));
        QVERIFY(QFile::copy(stagedProgramFolder() + conf, m_program->path() + conf));
        QFile::setPermissions(m_program->path() + conf, QFile::ReadOwner | QFile::WriteOwner);
        m_program->loadConfiguration();
        const ConfMap& values = clientConfiguration().clientConf();
        m_host.makeHotKeys(values.value(QStringLiteral("showConf")),
                           values.value(QStringLiteral("testTool")));
    }

    void getConfCarriesTheShortcutFlags()
    {
        QVERIFY(m_host.hotKeyBound(HotKey::ShowConf));  // Ctrl+Alt+M from the shipped conf.xml
        const CommandAnswer a = run({{"funcname", "getConf"}});
        QVERIFY(a.ok);
        QVERIFY2(a.text.contains(QStringLiteral("\"showConf\":\"Ctrl+Alt+M,\\u0001\"")),
                 qPrintable(a.text));
        // The test tool has no key as shipped (Ctrl+Alt+T opens a terminal on
        // most desktops): none bound, none said to be.
        QVERIFY(a.text.contains(QStringLiteral("\"testTool\":\",\\u0000\"")));
        QVERIFY(a.text.startsWith(QStringLiteral("[{")) && a.text.endsWith(QStringLiteral("}]")));
        const QJsonObject o = QJsonDocument::fromJson(a.text.toUtf8()).array().at(0).toObject();
        QCOMPARE(o.value("closeFunc").toString(), QStringLiteral("hide"));
        QCOMPARE(o.value("showConf").toString(), QStringLiteral("Ctrl+Alt+M,") + QChar(1));
    }

    void shortcutHeldByAnotherProgramAnswersFalse()
    {
        Display* other = XOpenDisplay(nullptr);
        QVERIFY(other);
        const KeyCode s = XKeysymToKeycode(other, XK_s);
        XGrabKey(other, s, ControlMask | Mod1Mask, DefaultRootWindow(other), True, GrabModeAsync,
                 GrabModeAsync);
        XSync(other, False);
        const CommandAnswer held =
            setConf(QStringLiteral("showConf"), QStringLiteral("Ctrl+Alt+S"));
        QCOMPARE(held.text, QString(QChar(0)));
        QVERIFY(!m_host.hotKeyBound(HotKey::ShowConf));
        QVERIFY(readFile(confFile()).contains(QStringLiteral("showConf=\"Ctrl+Alt+S\"")));
        QVERIFY(run({{"funcname", "getConf"}})
                    .text.contains(QStringLiteral("\"showConf\":\"Ctrl+Alt+S,\\u0000\"")));
        XCloseDisplay(other);

        // The same combination as the test shortcut's is refused too.
        QCOMPARE(setConf(QStringLiteral("testTool"), QStringLiteral("Ctrl+Alt+T")).text,
                 QString(QChar(1)));
        QCOMPARE(setConf(QStringLiteral("showConf"), QStringLiteral("Ctrl+Alt+T")).text,
                 QString(QChar(0)));
        QCOMPARE(setConf(QStringLiteral("testTool"), QString()).text, QString(QChar(0)));
        QCOMPARE(setConf(QStringLiteral("showConf"), QStringLiteral("Ctrl+Alt+M")).text,
                 QString(QChar(1)));
        QVERIFY(m_host.hotKeyBound(HotKey::ShowConf));
    }

    // A desktop that binds through its shortcut service answers later: the
    // page hears whether the key is bound only once the desktop has said,
    // from "setConf" and from "getConf" alike, and a key the desktop did not
    // bind is "not bound".
    void desktopAnswersLater()
    {
        struct LaterHotkeys : GlobalHotkeys
        {
            QMap<int, std::function<void(bool)>> waiting;
            QMap<int, State> states;
            int next = 1;
            int bind(const QKeySequence&, std::function<void()>,
                     std::function<void(bool)> settled) override
            {
                waiting.insert(next, settled);
                states.insert(next, State::Pending);
                return next++;
            }
            void release(int id) override
            {
                waiting.remove(id);
                states.remove(id);
            }
            State state(int id) const override { return states.value(id, State::Refused); }
            Reach reach() const override { return Reach::ThroughDesktop; }
            void answer(bool bound)
            {
                const auto calls = waiting;
                waiting.clear();
                for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
                    states[it.key()] = bound ? State::Bound : State::Refused;
                    it.value()(bound);
                }
            }
        };
        auto* desktop = new LaterHotkeys;
        platform::setGlobalHotkeys(desktop);
        auto restore = qScopeGuard([&] {
            setConf(QStringLiteral("showConf"), QStringLiteral("Ctrl+Alt+M"));
            platform::setGlobalHotkeys(nullptr);
            setConf(QStringLiteral("showConf"), QStringLiteral("Ctrl+Alt+M"));
        });

        const auto set =
            send({{"funcname", "setConf"}, {"confKey", "showConf"}, {"confValue", "Ctrl+Alt+K"}});
        const auto conf = send({{"funcname", "getConf"}});
        QCOMPARE(set->count, 0);
        QCOMPARE(conf->count, 0);
        desktop->answer(false);
        QCOMPARE(set->count, 1);
        QCOMPARE(set->text, QString(QChar(0)));
        QCOMPARE(conf->count, 1);
        QVERIFY2(conf->text.contains(QStringLiteral("\"showConf\":\"Ctrl+Alt+K,\\u0000\"")),
                 qPrintable(conf->text));

        const auto again =
            send({{"funcname", "setConf"}, {"confKey", "showConf"}, {"confValue", "Ctrl+Alt+L"}});
        QCOMPARE(again->count, 0);
        desktop->answer(true);
        QCOMPARE(again->text, QString(QChar(1)));
        QVERIFY(m_host.hotKeyBound(HotKey::ShowConf));
    }

    void autostartEntryFollowsTheValue()
    {
        QCOMPARE(setConf(QStringLiteral("autoStart"), QStringLiteral("true")).text,
                 QStringLiteral("modify conf sucess"));
        const QString entry = readFile(autostartEntry());
        QVERIFY2(entry.contains(QStringLiteral("Exec=\"") + g_exeDir
                                + QStringLiteral("tesk\" -autostart\n")),
                 qPrintable(entry));
        QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(readFile(confFile()).contains(QStringLiteral("autoStart=\"true\"")));
        setConf(QStringLiteral("autoStart"),
                QStringLiteral("True"));  // only exactly "true" enables
        QVERIFY(!QFile::exists(autostartEntry()));
        QCOMPARE(clientConfiguration().value("autoStart"), QStringLiteral("True"));
    }

    // An entry an older copy left as "brivok.desktop" becomes the program's
    // own entry for this copy; a file of that name that is not ours stays.
    void oldAutostartEntryIsMovedOver()
    {
        const QString folder =
            QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/autostart");
        QVERIFY(QDir().mkpath(folder));
        const QString old = folder + QStringLiteral("/brivok.desktop");
        auto write = [](const QString& path, const QByteArray& text) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        QVERIFY(
            write(old, "[Desktop Entry]\nType=Application\nExec=\"/old/place/tesk\" -autostart\n"));
        QFile::remove(autostartEntry());
        moveOldAutostartEntry();
        QVERIFY(!QFile::exists(old));
        QVERIFY(readFile(autostartEntry())
                    .contains(QStringLiteral("Exec=\"") + g_exeDir
                              + QStringLiteral("tesk\" -autostart")));
        QVERIFY(write(old, "[Desktop Entry]\nType=Application\nExec=someone-else\n"));
        moveOldAutostartEntry();
        QVERIFY(QFile::exists(old));
        QFile::remove(old);
        QFile::remove(autostartEntry());
    }

    void unknownKeyFailsAndRewritesTheFile()
    {
        const QString before = readFile(confFile());
        const CommandAnswer a = setConf(QStringLiteral("noSuchKey"), QStringLiteral("1"));
        QCOMPARE(a.count, 2);  // failure first; the later success is not delivered
        QVERIFY(!a.ok);
        QCOMPARE(a.text, QStringLiteral("can't find conf name"));
        QCOMPARE(readFile(confFile()), before);
        QVERIFY(!clientConfiguration().contains("noSuchKey"));
    }

    // The page has only web addresses (and the music player's) opened by
    // the desktop: a file, a folder or another program's scheme is refused
    // and said so, the same rule as for its navigations.
    void openUrlOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.com/a?b=1" << true;
        QTest::newRow("http") << "http://example.com/" << true;
        QTest::newRow("upper case scheme") << "HTTPS://EXAMPLE.COM/" << true;
        QTest::newRow("spotify") << "spotify:track:1" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("bare path") << "/etc/passwd" << false;
        QTest::newRow("relative path") << "Updater" << false;
        QTest::newRow("folder share") << "smb://host/share" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https:///etc/passwd" << false;
        QTest::newRow("other program") << "steam://run/1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void openUrlOpensOnlyWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        // Each call a minute after the last: the limit stays out of the way.
        qint64 now = 0;
        desktopHandOffLimit() = HandOffLimit([&now] { return now += 60000; });
        QStringList reached;
        const CommandAnswer a = openUrl(url, true, &reached);
        desktopHandOffLimit() = HandOffLimit();
        QCOMPARE(a.count, 1);
        QCOMPARE(a.ok, opened);
        QCOMPARE(a.text, opened ? QStringLiteral("open successed")
                                : QStringLiteral("openUrl refused: only http, https and spotify "
                                                 "addresses open"));
        QCOMPARE(reached.size(), opened ? 1 : 0);
    }

    // A page's script alone (no click or key press of the user's just
    // before, or a query a frame relayed) opens nothing; and however often
    // the page asks, at most one address goes a second and five a minute.
    // Each step: when (ms), with the user's gesture or not, and whether it
    // reached the desktop.
    void openUrlNeedsTheUserAndWaitsItsTurn_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<bool>>("gestures");
        QTest::addColumn<QList<bool>>("opened");
        QTest::newRow("no gesture, never")
            << QList<qint64>{0, 5000, 70000} << QList<bool>{false, false, false}
            << QList<bool>{false, false, false};
        QTest::newRow("one a second") << QList<qint64>{0, 400, 999, 1000, 1500, 2100}
                                      << QList<bool>{true, true, true, true, true, true}
                                      << QList<bool>{true, false, false, true, false, true};
        QTest::newRow("five a minute, then the oldest leaves it")
            << QList<qint64>{0, 1000, 2000, 3000, 4000, 5000, 59999, 60000, 61000}
            << QList<bool>{true, true, true, true, true, true, true, true, true}
            << QList<bool>{true, true, true, true, true, false, false, true, true};
        QTest::newRow("a refused call does not count")
            << QList<qint64>{0, 100, 900, 1100} << QList<bool>{false, true, true, true}
            << QList<bool>{false, true, false, true};
    }
    void openUrlNeedsTheUserAndWaitsItsTurn()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<bool>, gestures);
        QFETCH(QList<bool>, opened);
        qint64 now = 0;
        desktopHandOffLimit() = HandOffLimit([&now] { return now; });
        auto restore = qScopeGuard([] { desktopHandOffLimit() = HandOffLimit(); });
        for (int i = 0; i < times.size(); ++i) {
            now = times.at(i);
            QStringList reached;
            const CommandAnswer a =
                openUrl(QStringLiteral("https://example.com/%1").arg(i), gestures.at(i), &reached);
            const QString step = QStringLiteral("step %1 at %2 ms").arg(i).arg(now);
            QCOMPARE(a.count, 1);
            QVERIFY2(a.ok == opened.at(i), qPrintable(step + QStringLiteral(": ") + a.text));
            QVERIFY2(reached.size() == (opened.at(i) ? 1 : 0), qPrintable(step));
            if (!opened.at(i))
                QVERIFY2(a.text.startsWith(QStringLiteral("openUrl refused: "))
                             && a.text.contains(gestures.at(i) ? QStringLiteral("too many")
                                                               : QStringLiteral("right after a "
                                                                                "click")),
                         qPrintable(step + QStringLiteral(": ") + a.text));
        }
    }

    // The installed version is the update's to record: the page cannot
    // lower it (which would let an old signed package in again).
    void versionIsNotThePagesToSet()
    {
        const QString before = readFile(confFile());
        const QString version = clientConfiguration().value(QStringLiteral("version"));
        const CommandAnswer a = setConf(QStringLiteral("version"), QStringLiteral("0"));
        QCOMPARE(a.count, 1);
        QVERIFY(!a.ok);
        QCOMPARE(a.text, QStringLiteral("can't find conf name"));
        QCOMPARE(clientConfiguration().value(QStringLiteral("version")), version);
        QCOMPARE(readFile(confFile()), before);
    }

    // The device library: a library of the program folder by its file
    // name, or none (this copy's default); the program loads it at once.
    void deviceLibraryIsAProgramFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a library of the folder") << "libhx-ratbag.so" << true;
        QTest::newRow("the copy's default") << "" << true;
        QTest::newRow("a path") << "../../usr/lib/libevil.so" << false;
        QTest::newRow("an absolute path") << "/tmp/libhx.so" << false;
        QTest::newRow("not in the folder") << "libnothere.so" << false;
    }
    void deviceLibraryIsAProgramFile()
    {
        QFETCH(QString, value);
        QFETCH(bool, taken);
        QFile library(m_program->path() + QStringLiteral("/libhx-ratbag.so"));
        QVERIFY(library.open(QIODevice::WriteOnly));
        library.close();
        const QString before = readFile(confFile());
        const int switches = m_host.deviceLibrarySwitches;
        const CommandAnswer a = setConf(QStringLiteral("deviceLibrary"), value);
        QCOMPARE(a.count, 1);
        QCOMPARE(a.ok, taken);
        QCOMPARE(m_host.deviceLibrarySwitches, switches + (taken ? 1 : 0));
        if (taken) {
            QCOMPARE(clientConfiguration().value(QStringLiteral("deviceLibrary")), value);
            QVERIFY(
                readFile(confFile()).contains(QStringLiteral("deviceLibrary=\"%1\"").arg(value)));
        } else {
            QCOMPARE(a.text, QStringLiteral(
                                 "deviceLibrary refused: no such library in the program folder"));
            QCOMPARE(readFile(confFile()), before);
        }
    }

    void trayMenuFollowsTheLanguage()
    {
        // The compiled catalogues of the staged program folder.
        const QString exe = g_exeDir;
        g_exeDir = stagedProgramFolder() + QLatin1Char('/');
        SystemTray tray(&m_trayParent);
        const struct
        {
            const char* code;
            const char* open;
            const char* exit;
        } rows[] = {
            {"en", "Open", "Quit"},
            {"zh", "打开", "退出"},
            {"zh-TW", "開啟", "結束"},  // its own catalogue over the base language's
            {"zh-HK", "開啟", "結束"},
            {"zh-CN", "打开", "退出"},  // no catalogue of its own: the base language's
            {"de-DE", "Öffnen", "Beenden"},
            {"ja", "開く", "終了"},
            {"ru", "Открыть", "Выйти"},
            {"ko", "열기", "종료"},
            {"ZH", "Open", "Quit"},                // catalogue names are as the page writes them
            {"../../etc/passwd", "Open", "Quit"},  // never a path
            {"xx", "Open", "Quit"},
        };
        for (const auto& row : rows) {
            setUiLanguage(QString::fromUtf8(row.code));
            tray.retranslate();
            QCOMPARE(tray.openAction()->text(), QString::fromUtf8(row.open));
            QCOMPARE(tray.exitAction()->text(), QString::fromUtf8(row.exit));
        }
        // The pseudo-locale marks every text of the catalogues: the menu has
        // none from outside them.
        setUiLanguage(QStringLiteral("qps-ploc"));
        tray.retranslate();
        QVERIFY(tray.openAction()->text().startsWith(QChar(0x27E6)));
        QVERIFY(tray.exitAction()->text().startsWith(QChar(0x27E6)));
        // The update dialog's texts come from the same catalogues.
        setUiLanguage(QStringLiteral("zh"));
        QCOMPARE(uiText("updateConfirm", "OK"), QStringLiteral("确定"));
        setUiLanguage(QStringLiteral("en"));
        QCOMPARE(uiText("updateConfirm", "OK"), QStringLiteral("OK"));
        g_exeDir = exe;

        // Where the configuration names no language, the desktop's decides.
        QCOMPARE(languageOfLocale(QLocale(QStringLiteral("zh_TW"))), QStringLiteral("zh-TW"));
        QCOMPARE(languageOfLocale(QLocale(QStringLiteral("de_DE"))), QStringLiteral("de-DE"));
        QCOMPARE(languageOfLocale(QLocale::c()), QStringLiteral("en"));

        // The page's language reaches the host's texts at once.
        QCOMPARE(setConf(QStringLiteral("language"), QStringLiteral("zh-HK")).text,
                 QStringLiteral("modify conf sucess"));
        QCOMPARE(m_host.uiLanguage, QStringLiteral("zh-HK"));
        setConf(QStringLiteral("language"), QStringLiteral("en"));
    }

    void systemMouseSettings()
    {
        auto* mouse = new RecordingMouseSettings;
        platform::setMouseSettings(mouse);
        QCOMPARE(run({{"funcname", "modifyMouseDoubleClick"}, {"position", 3}}).text,
                 QStringLiteral("modifyMouseDoubleClick success"));
        QCOMPARE(run({{"funcname", "modifyMouseDoubleClick"}, {"position", 0}}).text,
                 QStringLiteral("modifyMouseDoubleClick success"));
        QCOMPARE(run({{"funcname", "modifyMouseDoubleClick"}, {"position", "11"}}).text,
                 QStringLiteral("modifyMouseDoubleClick success"));
        for (const QVariant& bad : {QVariant(12), QVariant(-1)}) {
            const CommandAnswer a =
                run({{"funcname", "modifyMouseDoubleClick"}, {"position", bad}});
            QVERIFY(!a.ok);
            QCOMPARE(a.text, QStringLiteral("modifyMouseDoubleClick failed"));
        }
        QCOMPARE(mouse->doubleClickTimes, QList<int>({760, 970, 200}));
        QCOMPARE(QApplication::doubleClickInterval(), 200);  // the program follows at once
        // Nothing known is null, so the page keeps its own values there.
        QCOMPARE(run({{"funcname", "getMouseSettings"}}).text,
                 QStringLiteral("{\"desktop\":\"recording\",\"doubleClick\":null,"
                                "\"doubleClickPosition\":null,\"doubleClickTimes\":[970,900,830,"
                                "760,690,620,550,480,410,340,270,200],\"lines\":null,"
                                "\"linesSupported\":true,\"reach\":{\"doubleClick\":\"kept\","
                                "\"lines\":\"kept\",\"speed\":\"kept\"},\"speed\":null}"));
        platform::setMouseSettings(nullptr);  // the real one again

        // A bare X session: the X server and this program hold the values.
        run({{"funcname", "modifyMouseDoubleClick"}, {"position", 3}});
        const QJsonObject held =
            QJsonDocument::fromJson(run({{"funcname", "getMouseSettings"}}).text.toUtf8()).object();
        QCOMPARE(held.value(QStringLiteral("desktop")).toString(), QStringLiteral("X11"));
        QCOMPARE(held.value(QStringLiteral("doubleClick")).toInt(), 760);
        QCOMPARE(held.value(QStringLiteral("doubleClickPosition")).toInt(), 3);
        // Without a desktop store the speed lasts until the user logs out,
        // wheel lines and double-click time reach this program alone.
        QCOMPARE(held.value(QStringLiteral("reach")).toObject(),
                 (QJsonObject{{"speed", "untilLogOut"},
                              {"lines", "thisProgram"},
                              {"doubleClick", "thisProgram"}}));
        // A profile edit (the page makes one after every change on the system
        // screen, and on every DPI move) leaves the time as it was.
        const QString configuration = m_program->path() + QStringLiteral("/view/xml");
        QVERIFY(QDir().mkpath(configuration));
        QFile document(configuration + QStringLiteral("/configuration.xml"));
        QVERIFY(document.open(QIODevice::WriteOnly));
        document.write("<conf><system speed=\"10\" lines=\"3\" doubleClick=\"5\"/></conf>");
        document.close();
        QCOMPARE(run({{"funcname", "modifyProfile"},
                      {"filePath", "view/xml/configuration.xml"},
                      {"xpath", "/conf/system"},
                      {"attribute", "doubleClick"},
                      {"attributeValue", "3"}})
                     .text,
                 QStringLiteral("modifyProfile success!"));
        const QJsonObject afterEdit =
            QJsonDocument::fromJson(run({{"funcname", "getMouseSettings"}}).text.toUtf8()).object();
        QCOMPARE(afterEdit.value(QStringLiteral("doubleClick")).toInt(), 760);
        QCOMPARE(QApplication::doubleClickInterval(), 760);
        const QJsonObject session =
            QJsonDocument::fromJson(run({{"funcname", "getSession"}}).text.toUtf8()).object();
        QCOMPARE(session.value(QStringLiteral("wayland")).toBool(), false);
        QCOMPARE(session.value(QStringLiteral("hotkeys")).toString(), QStringLiteral("everywhere"));
        QCOMPARE(session.value(QStringLiteral("recording")).toString(),
                 QStringLiteral("everywhere"));

        // Pointer speed goes to the X server and is read back.
        QCOMPARE(run({{"funcname", "modifyMouseSpeed"}, {"speednum", 5}}).text,
                 QStringLiteral("modifyMouseSpeed success"));
        Display* d = XOpenDisplay(nullptr);
        int numerator = 0, denominator = 0, threshold = 0;
        XGetPointerControl(d, &numerator, &denominator, &threshold);
        XCloseDisplay(d);
        // 5 is five ninths of the way from no acceleration (1) to X's
        // default (2).
        QCOMPARE(numerator, 13);
        QCOMPARE(denominator, 9);
        QCOMPARE(QJsonDocument::fromJson(run({{"funcname", "getMouseSettings"}}).text.toUtf8())
                     .object()
                     .value(QStringLiteral("speed"))
                     .toInt(),
                 5);
        QCOMPARE(run({{"funcname", "modifyMouseSpeed"}, {"speednum", 0}}).text,
                 QStringLiteral("modifyMouseSpeed failed"));
        QCOMPARE(run({{"funcname", "modifyMouseSpeed"}, {"speednum", 21}}).text,
                 QStringLiteral("modifyMouseSpeed failed"));
        QCOMPARE(run({{"funcname", "modifyMouseSpeed"}, {"speednum", 10}}).text,
                 QStringLiteral("modifyMouseSpeed success"));
        QCOMPARE(run({{"funcname", "modifyMouseScrollLines"}, {"linenum", 7}}).text,
                 QStringLiteral("modifyMouseScrollLines success"));
        QCOMPARE(QApplication::wheelScrollLines(), 7);
        // 0 lines (no scrolling) is accepted; Qt has no such value, so the
        // application keeps its own. -1: a page at a time (Qt's scroll bars
        // cap a step larger than a page to the page).
        QCOMPARE(run({{"funcname", "modifyMouseScrollLines"}, {"linenum", 0}}).text,
                 QStringLiteral("modifyMouseScrollLines success"));
        QCOMPARE(QApplication::wheelScrollLines(), 7);
        QCOMPARE(run({{"funcname", "modifyMouseScrollLines"}, {"linenum", -1}}).text,
                 QStringLiteral("modifyMouseScrollLines success"));
        QVERIFY(QApplication::wheelScrollLines() >= 10000);
        QCOMPARE(run({{"funcname", "modifyMouseScrollLines"}, {"linenum", -2}}).text,
                 QStringLiteral("modifyMouseScrollLines failed"));
        run({{"funcname", "modifyMouseScrollLines"}, {"linenum", 3}});
    }

    void confChangedRestartsTheMonitor()
    {
        const int flushes = m_host.flushes;
        QCOMPARE(run({{"funcname", "confChanged"}}).text, QStringLiteral("confChanged"));
        QCOMPARE(m_host.monitorRestarts, 1);
        QCOMPARE(m_host.flushes, flushes + 1);
        m_host.monitor = false;  // no monitor: nothing, and no answer
        QCOMPARE(run({{"funcname", "confChanged"}}).count, 0);
        QCOMPARE(m_host.monitorRestarts, 1);
        m_host.monitor = true;
        QCOMPARE(run({{"funcname", "startRecord"}}).text, QStringLiteral("startRecord success!"));
        QCOMPARE(run({{"funcname", "stopRecord"}}).text, QStringLiteral("stopRecord success"));
    }

    // "checkUpdate" answers once the check knows what it came to, with
    // that outcome, and only then; a program without an update key says so
    // instead of pretending to look. "getUpdateState" tells the page
    // whether to offer a check at all.
    void updateCommands()
    {
        m_host.updates = true;
        const auto asked = send({{"funcname", "checkUpdate"}});
        QCOMPARE(m_host.updateChecks, 1);
        QCOMPARE(asked->count, 0);  // not before the check has ended
        QVERIFY(m_host.updateCheckAnswer);
        m_host.updateCheckAnswer(QStringLiteral("{\"outcome\":\"latest\"}"));
        QCOMPARE(asked->count, 1);
        QVERIFY(asked->ok);
        QCOMPARE(asked->text, QStringLiteral("{\"outcome\":\"latest\"}"));
        QCOMPARE(run({{"funcname", "getUpdateState"}}).text,
                 QStringLiteral("{\"configured\":true,\"installedCopy\":false}"));

        m_host.updates = false;
        const auto off = run({{"funcname", "checkUpdate"}});
        QVERIFY(!off.ok);
        QCOMPARE(off.text, QStringLiteral("updates are not configured in this build"));
        QCOMPARE(m_host.updateChecks, 1);
        QCOMPARE(run({{"funcname", "getUpdateState"}}).text,
                 QStringLiteral("{\"configured\":false,\"installedCopy\":false}"));
    }

    // "closeFunc" decides: "closeapp" ends the program, any other value
    // hides it to the tray where there is one, none does neither; the
    // answer is the same.
    void closeAppHidesOrQuits()
    {
        QVERIFY(clientConfiguration().setValue(QStringLiteral("closeFunc"),
                                               QStringLiteral("closeApp")));
        QCOMPARE(run({{"funcname", "closeApp"}}).text, QStringLiteral("modify conf sucess"));
        QCOMPARE(m_host.hides, 1);
        QCOMPARE(m_host.quits, 0);
        QVERIFY(clientConfiguration().setValue(QStringLiteral("closeFunc"),
                                               QStringLiteral("closeapp")));
        QCOMPARE(run({{"funcname", "closeApp"}}).text, QStringLiteral("modify conf sucess"));
        QCOMPARE(m_host.quits, 1);
        // Without a tray a hidden window could never come back: it quits.
        QVERIFY(
            clientConfiguration().setValue(QStringLiteral("closeFunc"), QStringLiteral("hide")));
        m_host.tray = false;
        QCOMPARE(run({{"funcname", "closeApp"}}).text, QStringLiteral("modify conf sucess"));
        QCOMPARE(m_host.quits, 2);
        QCOMPARE(m_host.hides, 1);
        m_host.tray = true;
    }

    // The page's navigation reaches the host.
    void navigationReachesTheHost()
    {
        QCOMPARE(run({{"funcname", "goback"}}).text, QStringLiteral("goback"));
        QCOMPARE(run({{"funcname", "goforward"}}).text, QStringLiteral("goforward"));
        QCOMPARE(run({{"funcname", "loadurl"}, {"url", "/view/sub.html"}}).count, 0);
        QCOMPARE(m_host.backs, 1);
        QCOMPARE(m_host.forwards, 1);
        QCOMPARE(m_host.loadedPages, QStringList{"/view/sub.html"});
    }

    void cleanupTestCase()
    {
        m_host.shortcuts[0].reset();
        m_host.shortcuts[1].reset();
        m_program.reset();
    }
};

QTEST_MAIN(TestSettingsCommands)
#include "test_settings_commands.moc"
