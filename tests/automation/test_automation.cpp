// The macro recorder, the process monitor and the global hot keys on the
// real X server, with their page events recorded as the browser would
// receive them (their way into a page is the page bridge's test).

#include "automation/hook_handler.h"
#include "automation/process_moniter.h"
#include "platform/keyboard_hook.h"
#include "platform/linux/x11_key_codes.h"
#include "platform/platform.h"
#include "shell/global_shortcut.h"
#include "tests/support/played_keyboard_hook.h"
#include "tests/support/program_scope.h"
#include "tests/support/recording_page_events.h"
#include "tests/support/x11_keys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

}  // namespace

class TestAutomation : public QObject
{
    Q_OBJECT
    ProgramScope m_program;
    RecordingPageEvents m_events;
    Display* m_display = nullptr;

    // The events of one name, each as its list of arguments.
    QList<QStringList> events(const QString& name)
    {
        QList<QStringList> out;
        for (const QString& event : m_events.events())
            if (event.startsWith(name + QLatin1Char(':')))
                out << event.mid(name.size() + 1).split(QLatin1Char(','));
        return out;
    }
    QList<QStringList> items() { return events(QStringLiteral("macroItem")); }
    void clearEvents() { m_events.clear(); }
    // The recorded items without the delay values, which depend on timing.
    QStringList shape()
    {
        QStringList out;
        for (QStringList fields : items()) {
            if (fields.value(0) == QLatin1String("2"))
                fields[1] = QStringLiteral("d");
            out << fields.join(QLatin1Char(' '));
        }
        return out;
    }
    bool waitForItems(int n)
    {
        return QTest::qWaitFor([&] { return items().size() >= n; }, 5000);
    }

private slots:
    void initTestCase()
    {
        qputenv("TESK_PROCESS_POLL_MS", "100");
        QVERIFY(m_program.isValid());
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
    }
    void cleanupTestCase()
    {
        hook_handler::stopRecording();
        platform::setKeyboardHook(nullptr);
        XCloseDisplay(m_display);
    }

    void keyCodeTable_data()
    {
        QTest::addColumn<qulonglong>("keysym");
        QTest::addColumn<bool>("numLock");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("extended");
        const struct
        {
            const char* name;
            unsigned long sym;
            bool numLock;
            int code;
            bool ext;
        } rows[] = {
            {"a", XK_a, false, 0x41, false},
            {"Z", XK_Z, false, 0x5A, false},
            {"7", XK_7, false, 0x37, false},
            {"F1", XK_F1, false, 0x70, false},
            {"F24", XK_F24, false, 0x87, false},
            {"Return", XK_Return, false, 0x0D, false},
            {"KP_Enter", XK_KP_Enter, false, 0x0D, true},
            {"space", XK_space, false, 0x20, false},
            {"Escape", XK_Escape, false, 0x1B, false},
            {"Tab", XK_Tab, false, 0x09, false},
            {"Shift_L", XK_Shift_L, false, 0xA0, false},
            {"Shift_R", XK_Shift_R, false, 0xA1, false},
            {"Control_L", XK_Control_L, false, 0xA2, false},
            {"Control_R", XK_Control_R, false, 0xA3, true},
            {"Alt_L", XK_Alt_L, false, 0xA4, false},
            {"Alt_R", XK_Alt_R, false, 0xA5, true},
            {"AltGr", XK_ISO_Level3_Shift, false, 0xA5, true},
            {"Super_L", XK_Super_L, false, 0x5B, true},
            {"Super_R", XK_Super_R, false, 0x5C, true},
            {"Menu", XK_Menu, false, 0x5D, true},
            {"Insert", XK_Insert, false, 0x2D, true},
            {"Delete", XK_Delete, false, 0x2E, true},
            {"Home", XK_Home, false, 0x24, true},
            {"End", XK_End, false, 0x23, true},
            {"Prior", XK_Prior, false, 0x21, true},
            {"Next", XK_Next, false, 0x22, true},
            {"Left", XK_Left, false, 0x25, true},
            {"Up", XK_Up, false, 0x26, true},
            {"Right", XK_Right, false, 0x27, true},
            {"Down", XK_Down, false, 0x28, true},
            {"KP_Home numlock off", XK_KP_Home, false, 0x24, false},
            {"KP_Home numlock on", XK_KP_Home, true, 0x67, false},
            {"KP_7 numlock on", XK_KP_7, true, 0x67, false},
            {"KP_Insert numlock off", XK_KP_Insert, false, 0x2D, false},
            {"KP_0 numlock on", XK_KP_0, true, 0x60, false},
            {"KP_Begin numlock off", XK_KP_Begin, false, 0x0C, false},
            {"KP_Delete numlock off", XK_KP_Delete, false, 0x2E, false},
            {"KP_Decimal numlock on", XK_KP_Decimal, true, 0x6E, false},
            {"KP_Divide", XK_KP_Divide, false, 0x6F, true},
            {"KP_Multiply", XK_KP_Multiply, true, 0x6A, false},
            {"KP_Add", XK_KP_Add, false, 0x6B, false},
            {"KP_Subtract", XK_KP_Subtract, false, 0x6D, false},
            {"Num_Lock", XK_Num_Lock, false, 0x90, true},
            {"Caps_Lock", XK_Caps_Lock, false, 0x14, false},
            {"Print", XK_Print, false, 0x2C, true},
            {"Pause", XK_Pause, false, 0x13, false},
            {"semicolon", XK_semicolon, false, 0xBA, false},
            {"grave", XK_grave, false, 0xC0, false},
            {"less (ISO key)", XK_less, false, 0xE2, false},
            {"AudioMute", XF86XK_AudioMute, false, 0xAD, true},
            {"unknown", XK_Hyper_L, false, 0, false},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << qulonglong(r.sym) << r.numLock << r.code << r.ext;
    }
    void keyCodeTable()
    {
        QFETCH(qulonglong, keysym);
        QFETCH(bool, numLock);
        const VirtualKey vk = virtualKeyFromKeysym(keysym, numLock);
        QTEST(vk.code, "code");
        QTEST(vk.extended, "extended");
    }

    void recorderItemSequence()
    {
        auto* hook = new PlayedKeyboardHook;
        platform::setKeyboardHook(hook);
        struct Restore
        {
            ~Restore() { platform::setKeyboardHook(nullptr); }
        } restore;
        hook->key(0x42, true);  // B held down before recording starts
        QVERIFY(hook_handler::startRecording());
        clearEvents();
        hook->key(0x41, true);   // A: no delay before the first key-down
        hook->key(0x41, true);   // auto-repeat: nothing
        hook->key(0x41, false);  // delay, key-up
        hook->key(0x0D, true, true);
        hook->key(0x0D, false, true);
        QVERIFY(waitForItems(7));
        QCOMPARE(shape(), QStringList({"0 1 65 0", "2 d 0 0", "0 0 65 0", "2 d 0 0", "0 1 13 1",
                                       "2 d 0 0", "0 0 13 1"}));

        // A second start replaces the first and restarts timing; a key held
        // when recording stopped still counts as held.
        hook->key(0x43, true);
        hook_handler::stopRecording();
        QVERIFY(hook_handler::startRecording());
        QCOMPARE(hook->starts, 2);
        clearEvents();
        hook->key(0x43, true);   // still held: not recorded
        hook->key(0x43, false);  // delay + key-up only
        hook->key(0x44, true);   // the first key-down after the start: no delay
        QVERIFY(waitForItems(3));
        QCOMPARE(shape(), QStringList({"2 d 0 0", "0 0 67 0", "0 1 68 0"}));
        hook->key(0x44, false);
        QVERIFY(waitForItems(5));
        hook_handler::stopRecording();
        hook->key(0x45, true);  // not recording: nothing
        QTest::qWait(100);
        QCOMPARE(items().size(), 5);
        hook_handler::heldKeys.clear();
    }

    void recorderOnTheXServer()
    {
        QVERIFY(hook_handler::startRecording());
        QTest::qWait(200);
        clearEvents();
        fakeKey(m_display, XK_a, true);
        QTest::qWait(120);
        fakeKey(m_display, XK_a, false);
        tapKey(m_display, XK_KP_Enter);
        tapKey(m_display, XK_Control_R);
        QVERIFY(waitForItems(11));
        QCOMPARE(shape(),
                 QStringList({"0 1 65 0", "2 d 0 0", "0 0 65 0", "2 d 0 0", "0 1 13 1", "2 d 0 0",
                              "0 0 13 1", "2 d 0 0", "0 1 163 1", "2 d 0 0", "0 0 163 1"}));
        QVERIFY(items().at(1).at(1).toInt() >= 100);  // the time A was held
        hook_handler::stopRecording();
        QTest::qWait(100);
        tapKey(m_display, XK_b);
        QTest::qWait(200);
        QCOMPARE(items().size(), 11);
    }

    // No key is lost on another layout: a key whose symbol has no
    // virtual-key code is recorded by its place on the keyboard, letters by
    // their symbol. Typed by key code through XTest, as the keyboard would.
    void recorderKeepsEveryKeyOfALayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QList<int>>("keycodes");
        QTest::addColumn<QList<int>>("virtualKeys");
        // é è ç à by place (2 7 9 0); a and q by symbol, where US has q and a.
        QTest::newRow("French") << "fr" << QList<int>{11, 16, 18, 19, 24, 38}
                                << QList<int>{0x32, 0x37, 0x39, 0x30, 0x41, 0x51};
        // ö ä ü ß ^ ´ by place; z by symbol, where US has y.
        QTest::newRow("German") << "de" << QList<int>{47, 48, 34, 20, 49, 21, 29}
                                << QList<int>{0xBA, 0xDE, 0xDB, 0xBD, 0xC0, 0xBB, 0x5A};
        // Cyrillic letters by place; the digits by symbol.
        QTest::newRow("Russian") << "ru" << QList<int>{38, 24, 47, 59, 10}
                                 << QList<int>{0x41, 0x51, 0xBA, 0xBC, 0x31};
    }
    void recorderKeepsEveryKeyOfALayout()
    {
        QFETCH(QString, layout);
        QFETCH(QList<int>, keycodes);
        QFETCH(QList<int>, virtualKeys);
        struct Us
        {
            ~Us() { QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); }
        } restore;
        QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {layout}), 0);
        QVERIFY(hook_handler::startRecording());
        QTest::qWait(200);
        clearEvents();
        for (int code : keycodes) {
            XTestFakeKeyEvent(m_display, unsigned(code), True, 0);
            XTestFakeKeyEvent(m_display, unsigned(code), False, 0);
        }
        XSync(m_display, False);
        hook_handler::stopRecording();
        QList<int> pressed, released;
        for (const QStringList& item : items())
            if (item.value(0) == QLatin1String("0"))
                (item.value(1) == QLatin1String("1") ? pressed : released) << item.value(2).toInt();
        QCOMPARE(pressed, virtualKeys);
        QCOMPARE(released, virtualKeys);
        hook_handler::heldKeys.clear();
    }

    // Delays are the X server's: a sequence the server plays with set gaps
    // is recorded with the gaps between the times the server gave the
    // events (read by a second listener), however late the main thread
    // takes them, and a key released just before the stop is in the macro.
    void recorderDelaysAreTheServersTimes()
    {
        Display* watch = XOpenDisplay(nullptr);
        QVERIFY(watch);
        struct Close
        {
            Display* d;
            ~Close() { XCloseDisplay(d); }
        } closeWatch{watch};
        int xi = 0, event = 0, error = 0, major = 2, minor = 2;
        QVERIFY(XQueryExtension(watch, "XInputExtension", &xi, &event, &error));
        QCOMPARE(XIQueryVersion(watch, &major, &minor), Success);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
        XISelectEvents(watch, DefaultRootWindow(watch), &mask, 1);
        XSync(watch, False);

        QVERIFY(hook_handler::startRecording());
        QTest::qWait(200);
        clearEvents();
        const KeyCode a = XKeysymToKeycode(m_display, XK_a);
        const KeyCode b = XKeysymToKeycode(m_display, XK_b);
        // Each event waits on the server at least the given milliseconds
        // after the one before (a busy server takes longer; what it took is
        // what counts); this thread is blocked in XSync all the while.
        const int gaps[] = {100, 300, 50};
        XTestFakeKeyEvent(m_display, a, True, 0);
        XTestFakeKeyEvent(m_display, a, False, gaps[0]);
        XTestFakeKeyEvent(m_display, b, True, gaps[1]);
        XTestFakeKeyEvent(m_display, b, False, gaps[2]);
        XSync(m_display, False);
        hook_handler::stopRecording();
        QCOMPARE(shape(), QStringList({"0 1 65 0", "2 d 0 0", "0 0 65 0", "2 d 0 0", "0 1 66 0",
                                       "2 d 0 0", "0 0 66 0"}));

        XSync(watch, False);
        QVector<unsigned long> times;
        while (XPending(watch)) {
            XEvent e;
            XNextEvent(watch, &e);
            if (XGetEventData(watch, &e.xcookie)) {
                if (e.xcookie.extension == xi)
                    times << static_cast<XIRawEvent*>(e.xcookie.data)->time;
                XFreeEventData(watch, &e.xcookie);
            }
        }
        QCOMPARE(times.size(), 4);
        for (int i = 0; i < 3; ++i) {
            const long server = long(times.at(i + 1) - times.at(i));
            const int recorded = items().at(1 + 2 * i).at(1).toInt();
            QVERIFY2(qAbs(recorded - server) <= 1 && server >= gaps[i] - 2,
                     qPrintable(QStringLiteral("gap %1: recorded %2 ms, the server's %3 ms")
                                    .arg(gaps[i])
                                    .arg(recorded)
                                    .arg(server)));
        }
        hook_handler::heldKeys.clear();
    }

    void hotKeysFireWithAndWithoutNumLock()
    {
        GlobalShortcut first, second;
        QSignalSpy firstFired(&first, &GlobalShortcut::activated);
        QSignalSpy secondFired(&second, &GlobalShortcut::activated);
        QVERIFY(first.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+K"))));
        QVERIFY(!second.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+K"))));  // already bound
        auto press = [&] {
            fakeKey(m_display, XK_Control_L, true);
            fakeKey(m_display, XK_Alt_L, true);
            tapKey(m_display, XK_k);
            fakeKey(m_display, XK_Alt_L, false);
            fakeKey(m_display, XK_Control_L, false);
        };
        press();
        QTRY_COMPARE(firstFired.count(), 1);
        tapKey(m_display, XK_Num_Lock);
        XkbStateRec state;
        QCOMPARE(XkbGetState(m_display, XkbUseCoreKbd, &state), Success);
        QVERIFY(state.locked_mods & Mod2Mask);  // NumLock is on now
        press();
        QTRY_COMPARE(firstFired.count(), 2);
        tapKey(m_display, XK_Num_Lock);
        QCOMPARE(secondFired.count(), 0);

        // Rebinding releases the old combination.
        QVERIFY(first.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+J"))));
        QVERIFY(second.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+K"))));
        press();
        QTRY_COMPARE(secondFired.count(), 1);
        QCOMPARE(firstFired.count(), 2);
    }

    void monitorReportsBoundPrograms()
    {
        const QString helper = m_program.file(QStringLiteral("bound helper"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), helper));
        QFile::setPermissions(helper, QFile::permissions(QStringLiteral("/bin/sleep")));
        QDir().mkpath(m_program.file(QStringLiteral("view/xml")));
        QFile conf(m_program.file(QStringLiteral("view/xml/configuration.xml")));
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write("<?xml version=\"1.0\"?>\n<conf><modeSetting><modes>\n"
                   "<mode index=\"1\" bindingProcess=\""
                   + helper.toUtf8()
                   + "\"/>\n"
                     "<mode index=\"2\" bindingProcess=\"\"/>\n"
                     "<mode index=\"3\" bindingProcess=\""
                   + helper.toUpper().toUtf8()
                   + "\"/>\n"
                     "<mode index=\"4\" bindingProcess=\""
                   + helper.toUtf8()
                   + "\"/>\n"
                     "</modes></modeSetting></conf>\n");
        conf.close();
        clearEvents();
        // Started as the main window starts it: on its own thread.
        auto* thread = new QThread;
        auto* monitor = new ProcessMoniter(thread, 100);
        thread->start();
        QTest::qWait(300);
        QProcess one, two;
        one.start(helper, {QStringLiteral("30")});
        two.start(helper, {QStringLiteral("30")});  // two instances count once
        QVERIFY(one.waitForStarted() && two.waitForStarted());
        QVERIFY(QTest::qWaitFor(
            [&] { return events(QStringLiteral("onProcessChanged")).size() >= 1; }, 5000));
        one.kill();
        one.waitForFinished();
        QTest::qWait(400);
        two.kill();
        two.waitForFinished();
        QVERIFY(QTest::qWaitFor(
            [&] { return events(QStringLiteral("onProcessChanged")).size() >= 2; }, 5000));
        QTest::qWait(300);
        // The later "mode" of the same path wins; the upper-case path never matches.
        QCOMPARE(events(QStringLiteral("onProcessChanged")),
                 (QList<QStringList>{{"4", "1"}, {"4", "0"}}));
        monitor->keepRunning = false;
        thread->quit();
        QVERIFY(thread->wait(5000));
        delete monitor;
        delete thread;
    }

    void monitorWithoutBindingsReturnsAtOnce()
    {
        QFile::remove(m_program.file(QStringLiteral("view/xml/configuration.xml")));
        QThread thread;
        ProcessMoniter monitor(&thread, 60000);
        QElapsedTimer clock;
        clock.start();
        monitor.start();
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(monitor.bindings.isEmpty());
    }
};

QTEST_MAIN(TestAutomation)
#include "test_automation.moc"
