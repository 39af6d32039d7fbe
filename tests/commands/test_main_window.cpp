// The main window: its size from "clientSize", a minimum size equal to it,
// frameless flags, a close that hides it only where a tray can bring it back;
// and the window as the page commands' host: the tray's language, the process
// monitor's restart, hiding and quitting, and the hot key that shows and
// hides it, with a real tray host on the X server and without one.

#include "automation/process_moniter.h"
#include "base/client_configuration.h"
#include "base/globals.h"
#include "commands/window/tesk.h"
#include "commands/window/window_size.h"
#include "shell/global_shortcut.h"
#include "shell/system_tray.h"
#include "tests/support/program_folder.h"
#include "tests/support/program_scope.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include "tests/support/webengine_test_main.h"

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void clientSize_data()
    {
        QTest::addColumn<QString>("value");  // null: key absent
        QTest::addColumn<QSize>("size");
        QTest::newRow("absent") << QString() << QSize(800, 600);
        QTest::newRow("set") << "1280,720" << QSize(1280, 720);
        QTest::newRow("extra parts ignored") << "1024,768,5" << QSize(1024, 768);
        QTest::newRow("one part") << "1024" << QSize(800, 600);
        QTest::newRow("not numbers") << "wide,tall" << QSize(800, 600);
        QTest::newRow("empty") << "" << QSize(800, 600);
    }
    void clientSize()
    {
        QFETCH(QString, value);
        QFETCH(QSize, size);
        ConfMap conf;
        if (!value.isNull())
            conf.insert(QStringLiteral("clientSize"), value);
        QCOMPARE(clientSizeFromConf(conf), size);
    }

    void windowShape()
    {
        tesk window;
        // The kept size is never below what the page is laid out for.
        QCOMPARE(window.size(), QSize(kMinimumWindowWidth, 600));
        QCOMPARE(window.minimumSize(), QSize(kMinimumWindowWidth, kMinimumWindowHeight));
        QCOMPARE(int(window.windowFlags()), 26625);
        QCOMPARE(window.objectName(), QStringLiteral("teskClass"));
        QCOMPARE(window.windowTitle(), QStringLiteral("tesk"));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Without a tray to come back from, closing the window ends the
        // program instead of hiding it out of reach.
        QVERIFY(!window.close());
        QVERIFY(g_quitRequested);
        g_quitRequested = false;
    }

    // The close button and the hot key, with a tray (trayer, a real tray
    // host on the X server) and without: a window is hidden only where a
    // tray can bring it back; the hot key brings the window to the front, or
    // puts it away when it is in front.
    void closeAndHotKeyFollowTheTray_data()
    {
        QTest::addColumn<bool>("withTray");
        QTest::newRow("no tray") << false;
        QTest::newRow("a tray") << true;
    }
    void closeAndHotKeyFollowTheTray()
    {
        QFETCH(bool, withTray);
        ProgramScope program;
        program.setConfigurationText(QStringLiteral(
            "<?xml version=\"1.0\"?>\n<root>\n\t<client closeFunc=\"hide\" trayNotice=\"\" />\n"
            "</root>\n"));
        clientConfiguration().insertValue(QStringLiteral("closeFunc"), QStringLiteral("hide"));
        clientConfiguration().insertValue(QStringLiteral("trayNotice"), QString());
        QProcess trayHost;
        if (withTray) {
            trayHost.start(QStringLiteral("trayer"),
                           {QStringLiteral("--expand"), QStringLiteral("false")});
            QVERIFY(trayHost.waitForStarted(5000));
            QVERIFY(
                QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
        } else {
            QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        }
        const auto stopTray = qScopeGuard([&] {
            trayHost.kill();
            trayHost.waitForFinished(3000);
            g_quitRequested = false;
        });
        tesk window;
        window.setupTray();
        const auto run = [&](const QVariantMap& params) {
            window.dispatchCommand(
                params.value("funcname").toString(), params,
                std::make_shared<QueryCallback>([](bool, int, const QString&) {}));
        };
        const auto showActive = [&] {
            window.showNormal();
            window.activateWindow();
            return QTest::qWaitForWindowActive(&window);
        };

        QVERIFY(showActive());
        emit window.confShortcut()->activated();  // in front: put away
        if (withTray)
            QVERIFY(!window.isVisible());
        else
            QVERIFY(window.isMinimized());
        emit window.confShortcut()->activated();  // away: brought back
        QVERIFY(window.isVisible() && !window.isMinimized());

        QVERIFY(showActive());
        run({{"funcname", "closeApp"}});
        QCOMPARE(g_quitRequested, !withTray);
        QCOMPARE(window.isVisible(), false || !withTray);
        if (withTray) {
            // Said once: the configuration keeps that it was.
            QTRY_COMPARE(clientConfiguration().value(QStringLiteral("trayNotice")),
                         QStringLiteral("shown"));
        }
    }

    // The page's commands act on the window through its host interface.
    void hostsThePageCommands()
    {
        ProgramScope program;
        // The compiled catalogues are the staged program folder's.
        const struct Restore
        {
            QString exe = g_exeDir;
            ~Restore() { g_exeDir = exe; }
        } restore;
        g_exeDir = stagedProgramFolder() + QLatin1Char('/');
        program.setConfigurationText(QStringLiteral(
            "<?xml version=\"1.0\"?>\n<root>\n\t<client language=\"zh-HK\" closeFunc=\"hide\" />\n"
            "</root>\n"));
        clientConfiguration().insertValue(QStringLiteral("language"), QStringLiteral("zh-HK"));
        clientConfiguration().insertValue(QStringLiteral("closeFunc"), QStringLiteral("hide"));
        tesk window;
        const auto run = [&](const QVariantMap& params) {
            QString answer;
            window.dispatchCommand(params.value("funcname").toString(), params,
                                   std::make_shared<QueryCallback>(
                                       [&](bool, int, const QString& text) { answer = text; }));
            return answer;
        };

        // The tray speaks the configured language from the start, a
        // language the page sets at once, and the configuration's whenever
        // the menu opens (D-Bus trays never report a context click).
        window.setupTray();
        QCOMPARE(window.tray()->openAction()->text(), QString::fromUtf8("開啟"));
        QCOMPARE(window.tray()->exitAction()->text(), QString::fromUtf8("結束"));
        run({{"funcname", "setConf"}, {"confKey", "language"}, {"confValue", "en"}});
        QCOMPARE(window.tray()->openAction()->text(), QStringLiteral("Open"));
        QVERIFY(clientConfiguration().setValue(QStringLiteral("language"), QStringLiteral("ja")));
        emit window.tray()->contextMenu()->aboutToShow();
        QCOMPARE(window.tray()->openAction()->text(), QString::fromUtf8("開く"));
        QVERIFY(clientConfiguration().setValue(QStringLiteral("language"), QStringLiteral("zh")));
        window.onSystemtrayActive(QSystemTrayIcon::Context);
        QCOMPARE(window.tray()->openAction()->text(), QString::fromUtf8("打开"));

        // "confChanged" restarts the window's process monitor.
        ProcessMoniter* before = window.processMonitor();
        QVERIFY(before);
        QCOMPARE(run({{"funcname", "confChanged"}}), QStringLiteral("confChanged"));
        QVERIFY(window.processMonitor() && window.processMonitor() != before);

        // The hot keys the commands see are the window's.
        QCOMPARE(window.hotKey(HotKey::ShowConf), window.confShortcut());
        QCOMPARE(window.hotKey(HotKey::TestTool), window.testShortcut());
        window.setHotKeyBound(HotKey::TestTool, true);
        QVERIFY(window.testShortcutBound && window.hotKeyBound(HotKey::TestTool));

        // "closeApp" set to quit ends the program (with or without a tray).
        QVERIFY(clientConfiguration().setValue(QStringLiteral("closeFunc"),
                                               QStringLiteral("closeapp")));
        run({{"funcname", "closeApp"}});
        QVERIFY(g_quitRequested);
        g_quitRequested = false;
    }
};

TESK_WEBENGINE_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
