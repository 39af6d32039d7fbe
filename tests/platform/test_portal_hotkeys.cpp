// Hot keys through the desktop portal that Debian 12's KDE session runs:
// the real xdg-desktop-portal 1.16 with its KDE backend (Plasma 5.27) and
// kglobalaccel5, started by D-Bus activation on a private session bus, with
// the test's X server as the display. kglobalaccel grabs the keys on that
// X server, so a key pressed there (XTest) travels the whole real road:
// kglobalaccel, the KDE backend, the portal, the client.
//
// What the stand-in portal cannot show is shown here: KDE binds only what
// the session was made with, keeps the shortcuts under the session's name,
// refuses a key another program holds while its answer names the key all
// the same, and lets a later run of the same name take its keys again.

#include "platform/linux/portal_global_hotkeys.h"
#include "tests/support/private_session.h"
#include "tests/support/x11_keys.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

namespace {

// Presses a combination on the X server, as a keyboard would.
void press(std::initializer_list<unsigned long> keys)
{
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    for (unsigned long key : keys)
        fakeKey(display, key, true);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        fakeKey(display, *it, false);
    XCloseDisplay(display);
}

// Another program takes a key in kglobalaccel, as KDE's own settings would
// give it to one.
bool anotherProgramHolds(int qtKey)
{
    const QStringList action{QStringLiteral("intruder"), QStringLiteral("grab"),
                             QStringLiteral("Intruder"), QStringLiteral("Grab")};
    QDBusMessage doRegister = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
        QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("doRegister"));
    doRegister << action;
    QDBusMessage set = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
        QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("setShortcut"));
    set << action << QVariant::fromValue(QList<int>{qtKey}) << 2u;  // 2: set, not a default
    return QDBusConnection::sessionBus().call(doRegister).type() == QDBusMessage::ReplyMessage
           && QDBusConnection::sessionBus().call(set).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

class PortalHotkeysTest : public QObject
{
    Q_OBJECT

    // Binds `keys` and waits for the desktop's answer.
    static int bindAndSettle(PortalGlobalHotkeys& hotkeys, const char* keys,
                             std::function<void()> pressed, bool* bound)
    {
        bool settled = false;
        const int id =
            hotkeys.bind(QKeySequence(QString::fromLatin1(keys)), std::move(pressed), [&](bool b) {
                settled = true;
                *bound = b;
            });
        if (id
            && !QTest::qWaitFor([&] { return settled; },
                                PortalGlobalHotkeys::kAnswerTimeoutMs + 5000))
            return 0;
        return id;
    }

private slots:
    void initTestCase()
    {
        // The portal is started by the bus on first use; its KDE backend
        // and kglobalaccel after it.
        QVERIFY(QTest::qWaitFor([] { return PortalGlobalHotkeys::available(); }, 30000));
    }

    void keysBindAndFireThroughTheRealPortal()
    {
        PortalGlobalHotkeys hotkeys;
        int shown = 0, tested = 0, other = 0;
        bool bound = false;
        const int conf = bindAndSettle(
            hotkeys, "Ctrl+Alt+S", [&] { ++shown; }, &bound);
        QVERIFY(conf);
        QVERIFY2(bound, "Ctrl+Alt+S was not bound by the desktop");
        QVERIFY(bindAndSettle(
            hotkeys, "Ctrl+Shift+F5", [&] { ++tested; }, &bound));
        QVERIFY(bound);
        QCOMPARE(hotkeys.state(conf), GlobalHotkeys::State::Bound);

        press({XK_Control_L, XK_Alt_L, XK_s});
        QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 10000);
        press({XK_Control_L, XK_Shift_L, XK_F5});
        QTRY_COMPARE_WITH_TIMEOUT(tested, 1, 10000);

        // A change binds the new set under the same name; the released key
        // no longer fires.
        hotkeys.release(conf);
        const int moved = bindAndSettle(
            hotkeys, "Alt+F9", [&] { ++other; }, &bound);
        QVERIFY(moved);
        QVERIFY(bound);
        press({XK_Alt_L, XK_F9});
        QTRY_COMPARE_WITH_TIMEOUT(other, 1, 10000);
        press({XK_Control_L, XK_Alt_L, XK_s});
        QTest::qWait(500);
        QCOMPARE(shown, 1);
        press({XK_Control_L, XK_Shift_L, XK_F5});
        QTRY_COMPARE_WITH_TIMEOUT(tested, 2, 10000);
    }

    // KDE's answer names a key another program holds as if it were bound;
    // the client asks kglobalaccel and says it is not.
    void aKeyAnotherProgramHoldsIsNotBound()
    {
        QVERIFY(anotherProgramHolds(Qt::CTRL | Qt::ALT | Qt::Key_J));
        PortalGlobalHotkeys hotkeys;
        int fired = 0;
        bool bound = true;
        const int held = bindAndSettle(
            hotkeys, "Ctrl+Alt+J", [&] { ++fired; }, &bound);
        QVERIFY(held);
        QVERIFY(!bound);
        QCOMPARE(hotkeys.state(held), GlobalHotkeys::State::Refused);
    }

    // A later run (a new portal session of the same name) takes its keys
    // again: kglobalaccel would refuse them to another name.
    void aLaterRunBindsTheSameKeysAgain()
    {
        for (int run = 0; run < 2; ++run) {
            PortalGlobalHotkeys hotkeys;
            int shown = 0;
            bool bound = false;
            QVERIFY(bindAndSettle(
                hotkeys, "Ctrl+Alt+S", [&] { ++shown; }, &bound));
            QVERIFY2(bound, qPrintable(QStringLiteral("run %1").arg(run)));
            press({XK_Control_L, XK_Alt_L, XK_s});
            QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 10000);
        }
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "needs an X display\n");
        return 1;
    }
    // The environment a KDE session gives the services the bus starts.
    qputenv("QT_QPA_PLATFORM", "xcb");
    PrivateSession session;
    if (!session.start("KDE")) {
        fprintf(stderr, "could not start a private session bus\n");
        return 1;
    }
    QApplication app(argc, argv);
    PortalHotkeysTest test;
    const int result = QTest::qExec(&test, argc, argv);
    session.end();
    return result;
}

#include "test_portal_hotkeys.moc"
