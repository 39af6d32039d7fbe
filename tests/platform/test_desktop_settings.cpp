// The desktop's mouse settings, against each desktop's real store with
// private state: GSettings with its keyfile backend, KDE's files read back by
// kreadconfig5, xfconfd on a private session bus, and the X server. The
// whole test runs in a private home with its own session bus, set up before
// the application object so nothing reaches the user's own desktop.

#include "platform/linux/desktop_mouse_settings.h"
#include "platform/linux/kconfig_file.h"
#include "platform/linux/portal_global_hotkeys.h"
#include "platform/linux/x11_global_hotkeys.h"
#include "platform/linux/x11_pointer_acceleration.h"
#include "platform/linux/xfconf_mouse_settings.h"
#include "platform/pointer_speed_scale.h"
#include "tests/support/private_session.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <csignal>
#include <cstring>

namespace {

// A tool's output, trimmed; the test fails when it does not run.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' '))
                             << "failed:" << process.readAllStandardError();
        return QStringLiteral("<failed>");
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString kread(const QString& file, const QString& group, const QString& key)
{
    return run(QStringLiteral("kreadconfig5"),
               {QStringLiteral("--file"), file, QStringLiteral("--group"), group,
                QStringLiteral("--key"), key});
}

QString writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    return path;
}

QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An X server of the test's own, fresh from its start (its pointer control
// as X sets it up), for as long as the object lives; DISPLAY names it
// meanwhile, so the settings talk to it while Qt stays on the test's server.
// It is not reset when its last client leaves, as a desktop's server never
// is (its window manager stays), so what one connection set, the next reads.
class PrivateXServer
{
public:
    PrivateXServer()
    {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("640x480x24")});
        if (m_server.waitForReadyRead(10000))
            m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine()).trimmed();
        m_previous = qgetenv("DISPLAY");
        if (started())
            qputenv("DISPLAY", m_display.toLatin1());
    }
    ~PrivateXServer()
    {
        qputenv("DISPLAY", m_previous);
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    bool started() const { return m_display.size() > 1; }
    // The server's pointer control: numerator, denominator, threshold.
    QList<int> pointerControl() const
    {
        Display* display = XOpenDisplay(m_display.toLatin1().constData());
        if (!display)
            return {};
        int numerator = 0, denominator = 0, threshold = 0;
        XGetPointerControl(display, &numerator, &denominator, &threshold);
        XCloseDisplay(display);
        return {numerator, denominator, threshold};
    }

private:
    QProcess m_server;
    QString m_display;
    QByteArray m_previous;
};

std::unique_ptr<MouseSettings> settingsFor(const char* desktop)
{
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    auto settings = makeDesktopMouseSettings();
    qunsetenv("XDG_CURRENT_DESKTOP");
    return settings;
}

// Asks the test's stand-in portal.
QVariant askFakePortal(const char* method, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/control"),
        QStringLiteral("org.tesk.FakePortal"), QString::fromLatin1(method));
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    return reply.arguments().value(0);
}

// Collects the KConfig change signals sent on the session bus.
class ChangeListener : public QObject
{
    Q_OBJECT
public:
    QStringList paths;
public slots:
    void changed(const QDBusMessage& message) { paths.append(message.path()); }
};

}  // namespace

Q_DECLARE_METATYPE(SettingReach)

class DesktopSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    // xfconfd writes its files when it ends: it must end while the private
    // home is still there.
    void cleanupTestCase()
    {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        const QDBusReply<uint> pid = bus->servicePid(QStringLiteral("org.xfce.Xfconf"));
        if (!pid.isValid())
            return;
        ::kill(pid.value(), SIGTERM);
        QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(pid.value())));
    }

    void speedScaleRoundTrips()
    {
        for (int speed = 1; speed <= 20; ++speed) {
            QCOMPARE(unitToSpeed(speedToUnit(speed)), speed);
            const XPointerAcceleration fraction = speedToXAcceleration(speed);
            QCOMPARE(xAccelerationToSpeed(fraction.numerator, fraction.denominator), speed);
        }
        QCOMPARE(speedToUnit(1), -1.0);
        QCOMPARE(speedToUnit(10), 0.0);
        QCOMPARE(speedToUnit(20), 1.0);
        QCOMPARE(unitToSpeed(-7), 1);
        QCOMPARE(unitToSpeed(3), 20);
        QCOMPARE(unitToSpeed(std::nan("")), 1);
    }

    // The speeds on the X server's pointer acceleration, both ways: each
    // speed written as its own fraction and read back as itself, X's default
    // 2/1 in the middle, and what other programs (xset) set read as the
    // nearest speed.
    void xAccelerationScale_data()
    {
        QTest::addColumn<bool>("written");  // a speed's own fraction, or only read
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<int>("speed");  // -1: no speed
        QTest::newRow("1: no acceleration") << true << 1 << 1 << 1;
        QTest::newRow("5") << true << 13 << 9 << 5;
        QTest::newRow("9") << true << 17 << 9 << 9;
        QTest::newRow("10: X's default") << true << 2 << 1 << 10;
        QTest::newRow("11") << true << 21 << 10 << 11;
        QTest::newRow("12") << true << 11 << 5 << 12;
        QTest::newRow("15") << true << 5 << 2 << 15;
        QTest::newRow("20: three times") << true << 3 << 1 << 20;
        QTest::newRow("xset m 4/3") << false << 4 << 3 << 4;
        QTest::newRow("xset m 30/10") << false << 30 << 10 << 20;
        QTest::newRow("xset m 1/2: slower than the mouse") << false << 1 << 2 << 1;
        QTest::newRow("xset m 0") << false << 0 << 1 << 1;
        QTest::newRow("xset m 10") << false << 10 << 1 << 20;
        QTest::newRow("no denominator") << false << 2 << 0 << -1;
    }

    void xAccelerationScale()
    {
        QFETCH(bool, written);
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        QFETCH(int, speed);
        if (written) {
            const XPointerAcceleration fraction = speedToXAcceleration(speed);
            QCOMPARE(fraction.numerator, numerator);
            QCOMPARE(fraction.denominator, denominator);
        }
        QCOMPARE(xAccelerationToSpeed(numerator, denominator).value_or(-1), speed);
    }

    // One entry written into files as KDE keeps them; everything else in the
    // file stays, and KDE's own reader sees the value.
    void kconfigEntries_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QByteArray>("after");  // empty: refused, file unchanged

        QTest::newRow("no file") << QByteArray() << "KDE" << QByteArray("[KDE]\nKey=7\n");
        QTest::newRow("replaces the value")
            << QByteArray("[General]\nName=x\n\n[KDE]\nKey=3\nOther=a b\n") << "KDE"
            << QByteArray("[General]\nName=x\n\n[KDE]\nKey=7\nOther=a b\n");
        QTest::newRow("adds to its group, before the blank line")
            << QByteArray("# made by hand\n[KDE]\nOther=1\n\n[Icons]\nTheme=breeze\n") << "KDE"
            << QByteArray("# made by hand\n[KDE]\nOther=1\nKey=7\n\n[Icons]\nTheme=breeze\n");
        QTest::newRow("adds the group at the end")
            << QByteArray("[Icons]\nTheme=breeze") << "KDE"
            << QByteArray("[Icons]\nTheme=breeze\n\n[KDE]\nKey=7\n");
        QTest::newRow("a nested group is another group")
            << QByteArray("[Mouse][Sub]\nKey=1\n") << "Mouse"
            << QByteArray("[Mouse][Sub]\nKey=1\n\n[Mouse]\nKey=7\n");
        QTest::newRow("a translated entry is kept")
            << QByteArray("[KDE]\nKey[de]=9\n") << "KDE" << QByteArray("[KDE]\nKey[de]=9\nKey=7\n");
        QTest::newRow("other lines keep their bytes")
            << QByteArray("[Other]\nName=\xff\xfe caf\xe9\n[KDE]\nKey=3\n") << "KDE"
            << QByteArray("[Other]\nName=\xff\xfe caf\xe9\n[KDE]\nKey=7\n");
        QTest::newRow("CR LF kept on the changed line")
            << QByteArray("[General]\r\nName=x\r\n[KDE]\r\nKey=3\r\nOther=a\r\n") << "KDE"
            << QByteArray("[General]\r\nName=x\r\n[KDE]\r\nKey=7\r\nOther=a\r\n");
        QTest::newRow("CR LF on an added line") << QByteArray("[KDE]\r\nOther=1\r\n") << "KDE"
                                                << QByteArray("[KDE]\r\nOther=1\r\nKey=7\r\n");
        QTest::newRow("CR LF on an added group")
            << QByteArray("[Icons]\r\nTheme=breeze\r\n") << "KDE"
            << QByteArray("[Icons]\r\nTheme=breeze\r\n\r\n[KDE]\r\nKey=7\r\n");
        QTest::newRow("locked key") << QByteArray("[KDE]\nKey[$i]=3\n") << "KDE" << QByteArray();
        QTest::newRow("locked group") << QByteArray("[KDE][$i]\nKey=3\n") << "KDE" << QByteArray();
        QTest::newRow("locked file") << QByteArray("[$i]\n[KDE]\nKey=3\n") << "KDE" << QByteArray();
    }

    void kconfigEntries()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, group);
        QFETCH(QByteArray, after);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kdeglobals"));
        if (!before.isEmpty())
            writeText(path, before);
        const bool written =
            writeKConfigEntry(path, group, QStringLiteral("Key"), QStringLiteral("7"));
        QCOMPARE(written, !after.isEmpty());
        QCOMPARE(readText(path), after.isEmpty() ? before : after);
        if (written)
            QCOMPARE(kread(path, group, QStringLiteral("Key")), QStringLiteral("7"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    }

    // A file KDE holds locked is not waited out on the interface's thread:
    // the write fails at once and the file stays.
    void kconfigDoesNotWaitOutAHeldLock()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kdeglobals"));
        writeText(path, "[KDE]\nKey=3\n");
        QLockFile kdeHolds(path + QStringLiteral(".lock"));
        QVERIFY(kdeHolds.tryLock(0));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!writeKConfigEntry(path, QStringLiteral("KDE"), QStringLiteral("Key"),
                                   QStringLiteral("7")));
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(readText(path), QByteArray("[KDE]\nKey=3\n"));
    }

    void kconfigRefusesWhatItCannotWritePlainly()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kcminputrc"));
        for (const char* value : {"a\nb", "back\\slash", " leading"})
            QVERIFY(!writeKConfigEntry(path, QStringLiteral("Mouse"), QStringLiteral("Key"),
                                       QString::fromUtf8(value)));
        QVERIFY(!QFile::exists(path));
        QVERIFY(QDir().mkpath(path));  // a folder where the file should be
        QVERIFY(!writeKConfigEntry(path, QStringLiteral("Mouse"), QStringLiteral("Key"),
                                   QStringLiteral("1")));
        QVERIFY(!readKConfigEntry(path, QStringLiteral("Mouse"), QStringLiteral("Key")));
    }

    void gnomeKeepsItInGSettings()
    {
        auto settings = settingsFor("ubuntu:GNOME");
        QCOMPARE(settings->desktop(), QStringLiteral("GNOME"));
        const QString schema = QStringLiteral("org.gnome.desktop.peripherals.mouse");
        const auto gsettings = [&](const char* key) {
            return run(QStringLiteral("gsettings"),
                       {QStringLiteral("get"), schema, QString::fromLatin1(key)});
        };

        QVERIFY(settings->setPointerSpeed(5));
        QCOMPARE(gsettings("speed").toDouble(), speedToUnit(5));
        QVERIFY(settings->setDoubleClickTime(760));
        QCOMPARE(gsettings("double-click"), QStringLiteral("760"));
        QVERIFY(QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME")
                              + QStringLiteral("/glib-2.0/settings/keyfile")));
        QVERIFY(!settings->setPointerSpeed(21));
        QCOMPARE(gsettings("speed").toDouble(), speedToUnit(5));

        // GNOME has no wheel lines: refused, and said so.
        QVERIFY(!settings->hasWheelScrollLines());
        QVERIFY(!settings->setWheelScrollLines(7));

        // What the user sets in GNOME's own settings is what is read, once
        // the store's change has come in through the event loop.
        run(QStringLiteral("gsettings"),
            {QStringLiteral("set"), schema, QStringLiteral("double-click"), QStringLiteral("555")});
        run(QStringLiteral("gsettings"),
            {QStringLiteral("set"), schema, QStringLiteral("speed"), QStringLiteral("0.5")});
        QTRY_COMPARE(settings->current().doubleClickTime, 555);
        QTRY_COMPARE(settings->current().speed, 15);
        QCOMPARE(settings->current().wheelLines, MouseSettingValues::kUnknown);
    }

    void kdeKeepsItInItsFiles()
    {
        auto settings = settingsFor("KDE");
        QCOMPARE(settings->desktop(), QStringLiteral("KDE"));
        ChangeListener listener;
        QDBusConnection bus = QDBusConnection::sessionBus();
        for (const char* path : {"/kdeglobals", "/kcminputrc"})
            QVERIFY(bus.connect(
                QString(), QString::fromLatin1(path), QStringLiteral("org.kde.kconfig.notify"),
                QStringLiteral("ConfigChanged"), &listener, SLOT(changed(QDBusMessage))));
        // KDE's defaults before anything is written.
        QCOMPARE(settings->current().wheelLines, 3);

        QVERIFY(settings->setPointerSpeed(15));
        QCOMPARE(kread(QStringLiteral("kcminputrc"), QStringLiteral("Mouse"),
                       QStringLiteral("XLbInptPointerAcceleration"))
                     .toDouble(),
                 0.5);
        QVERIFY(settings->setWheelScrollLines(7));
        QVERIFY(settings->setDoubleClickTime(760));
        QCOMPARE(kread(QStringLiteral("kdeglobals"), QStringLiteral("KDE"),
                       QStringLiteral("WheelScrollLines")),
                 QStringLiteral("7"));
        QCOMPARE(kread(QStringLiteral("kdeglobals"), QStringLiteral("KDE"),
                       QStringLiteral("DoubleClickInterval")),
                 QStringLiteral("760"));
        QTRY_COMPARE(listener.paths.size(), 3);
        QCOMPARE(listener.paths.count(QStringLiteral("/kcminputrc")), 1);

        // KDE has no "a page at a time" and no "none": refused.
        QVERIFY(!settings->setWheelScrollLines(-1));
        QVERIFY(!settings->setWheelScrollLines(0));

        run(QStringLiteral("kwriteconfig5"),
            {QStringLiteral("--file"), QStringLiteral("kdeglobals"), QStringLiteral("--group"),
             QStringLiteral("KDE"), QStringLiteral("--key"), QStringLiteral("WheelScrollLines"),
             QStringLiteral("4")});
        const MouseSettingValues now = settings->current();
        QCOMPARE(now.speed, 15);
        QCOMPARE(now.wheelLines, 4);
        QCOMPARE(now.doubleClickTime, 760);
    }

    // In a Plasma Wayland session KWin drives the pointers: the speed goes to
    // each pointer through KWin (touchpads and keyboards left alone), and
    // fails when KWin is not there to take it.
    void kdeWaylandGoesThroughKWin()
    {
        qputenv("XDG_SESSION_TYPE", "wayland");
        auto settings = settingsFor("KDE");
        QVERIFY(!settings->setPointerSpeed(15));  // no KWin on the bus

        QProcess kwin;
        kwin.start(QStringLiteral(FAKE_KWIN), QStringList());
        QVERIFY(kwin.waitForStarted());
        const auto acceleration = [](const char* device) {
            QDBusMessage get = QDBusMessage::createMethodCall(
                QStringLiteral("org.kde.KWin"),
                QStringLiteral("/org/kde/KWin/InputDevice/") + QString::fromLatin1(device),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get << QStringLiteral("org.kde.KWin.InputDevice")
                << QStringLiteral("pointerAcceleration");
            const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
            return reply.arguments().value(0).value<QDBusVariant>().variant().toDouble();
        };
        QTRY_VERIFY(settings->setPointerSpeed(15));
        QCOMPARE(acceleration("event3"), 0.5);
        QCOMPARE(acceleration("event7"), 0.0);  // the touchpad
        QCOMPARE(settings->current().speed, 15);
        QVERIFY(settings->setPointerSpeed(1));
        QCOMPARE(acceleration("event3"), -1.0);

        kwin.terminate();
        kwin.waitForFinished(3000);
        qunsetenv("XDG_SESSION_TYPE");
    }

    void xfceKeepsItInXfconf()
    {
        auto settings = settingsFor("XFCE");
        QCOMPARE(settings->desktop(), QStringLiteral("Xfce"));
        const auto xfconf = [](const char* channel, const QString& property) {
            return run(QStringLiteral("xfconf-query"),
                       {QStringLiteral("-c"), QString::fromLatin1(channel), QStringLiteral("-p"),
                        property});
        };
        // A pointer Xfce already keeps settings for, besides the X server's.
        QCOMPARE(run(QStringLiteral("xfconf-query"),
                     {QStringLiteral("-c"), QStringLiteral("pointers"), QStringLiteral("-p"),
                      QStringLiteral("/Old_Mouse/Acceleration"), QStringLiteral("-n"),
                      QStringLiteral("-t"), QStringLiteral("double"), QStringLiteral("-s"),
                      QStringLiteral("2.0")}),
                 QString());
        QCOMPARE(settings->current().speed, 5);  // 2.0 of 0..10 is -0.6

        QVERIFY(settings->setPointerSpeed(15));
        QCOMPARE(xfconf("pointers", QStringLiteral("/Old_Mouse/Acceleration")).toDouble(), 7.5);
        const QString listed =
            run(QStringLiteral("xfconf-query"),
                {QStringLiteral("-c"), QStringLiteral("pointers"), QStringLiteral("-l")});
        // Xvfb's own pointer, by Xfce's name for it.
        QVERIFY2(listed.contains(QLatin1String("/Xvfb_mouse/Acceleration")), qPrintable(listed));

        QVERIFY(settings->setDoubleClickTime(760));
        QCOMPARE(xfconf("xsettings", QStringLiteral("/Net/DoubleClickTime")),
                 QStringLiteral("760"));
        QVERIFY(!settings->hasWheelScrollLines());
        QVERIFY(!settings->setWheelScrollLines(7));

        run(QStringLiteral("xfconf-query"),
            {QStringLiteral("-c"), QStringLiteral("xsettings"), QStringLiteral("-p"),
             QStringLiteral("/Net/DoubleClickTime"), QStringLiteral("-s"), QStringLiteral("555")});
        const MouseSettingValues now = settings->current();
        QCOMPARE(now.speed, 15);
        QCOMPARE(now.doubleClickTime, 555);
        QCOMPARE(XfconfMouseSettings::deviceKey(QStringLiteral("Logitech USB/Optical Mouse (2)")),
                 QStringLiteral("Logitech_USBOptical_Mouse_2"));
    }

    // Pointers driven by libinput ignore the core pointer acceleration: they
    // take the speed on their own scale, in a bare X session and in KDE's.
    // Xvfb's pointer is not one, so the test gives it the property (any
    // client may add a property to a device) and takes it away afterwards.
    void libinputPointersTakeTheSpeed()
    {
        Display* display = XOpenDisplay(nullptr);
        QVERIFY(display);
        const Atom speed = XInternAtom(display, "libinput Accel Speed", False);
        const Atom floatType = XInternAtom(display, "FLOAT", False);
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
        int pointer = -1;
        for (int i = 0; i < count; ++i) {
            if (devices[i].use == XISlavePointer && !strstr(devices[i].name, "XTEST"))
                pointer = devices[i].deviceid;
        }
        XIFreeDeviceInfo(devices);
        QVERIFY(pointer >= 0);
        float zero = 0.0f;
        XIChangeProperty(display, pointer, speed, floatType, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*>(&zero), 1);
        XSync(display, False);
        const auto readSpeed = [&] {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            XIGetProperty(display, pointer, speed, 0, 1, False, floatType, &type, &format, &items,
                          &after, &data);
            const double value = data ? *reinterpret_cast<float*>(data) : -99.0;
            XFree(data);
            return value;
        };

        auto bare = settingsFor("");
        QVERIFY(bare->setPointerSpeed(15));
        QCOMPARE(readSpeed(), 0.5);
        QCOMPARE(bare->current().speed, 15);
        auto kde = settingsFor("KDE");
        QVERIFY(kde->setPointerSpeed(1));
        QCOMPARE(readSpeed(), -1.0);

        XIDeleteProperty(display, pointer, speed);
        XCloseDisplay(display);
        QVERIFY(bare->setPointerSpeed(10));
    }

    // A bare X session, and desktops this program does not write (their
    // pointer still follows the X server). On an X server fresh from its
    // start the speed reads as the middle, and a speed set is the server's
    // acceleration, its threshold kept.
    void anyOtherSessionUsesTheXServer()
    {
        for (const char* desktop : {"", "MATE", "X-Cinnamon", "i3"}) {
            auto settings = settingsFor(desktop);
            QCOMPARE(settings->desktop(), QStringLiteral("X11"));
        }
        PrivateXServer server;
        QVERIFY(server.started());
        QCOMPARE(server.pointerControl(), (QList<int>{2, 1, 4}));  // as X starts
        auto settings = settingsFor("");
        QCOMPARE(settings->current().speed, 10);

        QVERIFY(settings->setPointerSpeed(15));
        QCOMPARE(server.pointerControl(), (QList<int>{5, 2, 4}));
        QVERIFY(settings->setWheelScrollLines(7));
        QVERIFY(settings->setDoubleClickTime(760));
        const MouseSettingValues now = settings->current();
        QCOMPARE(now.speed, 15);
        QCOMPARE(now.wheelLines, 7);
        QCOMPARE(now.doubleClickTime, 760);
        QVERIFY(settings->setPointerSpeed(1));
        QCOMPARE(settings->current().speed, 1);
        QVERIFY(settings->setPointerSpeed(10));
        QCOMPARE(server.pointerControl(), (QList<int>{2, 1, 4}));
        QVERIFY(!settings->setPointerSpeed(21));
    }

    // Whom a change reaches and for how long, store by store: the page says
    // it on the system screen.
    void eachStoreSaysWhomAChangeReaches_data()
    {
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<SettingReach>("speed");
        QTest::addColumn<SettingReach>("lines");
        QTest::addColumn<SettingReach>("doubleClick");
        const SettingReach kept = SettingReach::KeptByDesktop;
        QTest::newRow("GNOME") << QByteArray("GNOME") << kept << SettingReach::Nowhere << kept;
        QTest::newRow("KDE") << QByteArray("KDE") << kept << kept << kept;
        QTest::newRow("Xfce") << QByteArray("XFCE") << kept << SettingReach::Nowhere << kept;
        QTest::newRow("no store") << QByteArray("") << SettingReach::UntilLogOut
                                  << SettingReach::ThisProgramsOwn << SettingReach::ThisProgramsOwn;
    }

    void eachStoreSaysWhomAChangeReaches()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(SettingReach, speed);
        QFETCH(SettingReach, lines);
        QFETCH(SettingReach, doubleClick);
        auto settings = settingsFor(desktop.constData());
        QCOMPARE(settings->reach(MouseSetting::PointerSpeed), speed);
        QCOMPARE(settings->reach(MouseSetting::WheelLines), lines);
        QCOMPARE(settings->reach(MouseSetting::DoubleClickTime), doubleClick);
        QCOMPARE(settings->hasWheelScrollLines(), lines != SettingReach::Nowhere);
    }

    void portalTriggers()
    {
        const struct
        {
            const char* keys;
            const char* trigger;
        } cases[] = {
            {"Ctrl+Alt+S", "CTRL+ALT+s"},
            {"Ctrl+Shift+F5", "CTRL+SHIFT+F5"},
            {"Meta+Return", "LOGO+Return"},
            {"Alt+1", "ALT+1"},
            {"", ""},
        };
        for (const auto& c : cases)
            QCOMPARE(PortalGlobalHotkeys::portalTrigger(QKeySequence(QString::fromLatin1(c.keys))),
                     QString::fromLatin1(c.trigger));
    }

    // In a Wayland session X grabs reach only X programs; a desktop portal
    // with global shortcuts reaches every program. Binds made together go
    // to the portal as one set, a change binds the new set in a new
    // session, and only the current session's presses count.
    void hotkeysInAWaylandSession()
    {
        qputenv("XDG_SESSION_TYPE", "wayland");
        QCOMPARE(X11GlobalHotkeys().reach(), GlobalHotkeys::Reach::XApplicationsOnly);

        QProcess fake;
        fake.start(QStringLiteral(FAKE_SHORTCUTS_PORTAL), QStringList());
        QVERIFY(fake.waitForStarted());
        QTRY_VERIFY(PortalGlobalHotkeys::available());
        {
            PortalGlobalHotkeys hotkeys;
            QCOMPARE(hotkeys.reach(), GlobalHotkeys::Reach::ThroughDesktop);
            int shown = 0, tested = 0;
            QList<bool> settled;
            const auto note = [&](bool bound) { settled << bound; };
            const int conf = hotkeys.bind(
                QKeySequence(QStringLiteral("Ctrl+Alt+S")), [&] { ++shown; }, note);
            QVERIFY(conf != 0);
            QCOMPARE(hotkeys.state(conf), GlobalHotkeys::State::Pending);
            const int test = hotkeys.bind(
                QKeySequence(QStringLiteral("Ctrl+Shift+F5")), [&] { ++tested; }, note);
            QVERIFY(test);
            QCOMPARE(hotkeys.bind(QKeySequence(QStringLiteral("Ctrl+Alt+S")), [] {}), 0);
            QTRY_COMPARE(settled, (QList<bool>{true, true}));
            QCOMPARE(hotkeys.state(conf), GlobalHotkeys::State::Bound);
            QTRY_COMPARE(askFakePortal("Bound").toStringList(),
                         QStringList({"hotkey-CTRL+ALT+s=CTRL+ALT+s",
                                      "hotkey-CTRL+SHIFT+F5=CTRL+SHIFT+F5"}));
            QCOMPARE(askFakePortal("Bindings").toInt(), 1);
            askFakePortal("Press", {QStringLiteral("hotkey-CTRL+ALT+s")});
            QTRY_COMPARE(shown, 1);
            QCOMPARE(tested, 0);

            hotkeys.release(conf);
            QVERIFY(hotkeys.bind(QKeySequence(QStringLiteral("Alt+F9")), [&] { ++shown; }));
            QTRY_COMPARE(
                askFakePortal("Bound").toStringList(),
                QStringList({"hotkey-CTRL+SHIFT+F5=CTRL+SHIFT+F5", "hotkey-ALT+F9=ALT+F9"}));
            QCOMPARE(askFakePortal("Bindings").toInt(), 2);
            askFakePortal("Press", {QStringLiteral("hotkey-CTRL+SHIFT+F5")});
            QTRY_COMPARE(tested, 1);
            askFakePortal("Press", {QStringLiteral("hotkey-CTRL+ALT+s")});  // released
            QTest::qWait(200);
            QCOMPARE(shown, 1);

            // A key another program holds is not bound, and said so.
            askFakePortal("Hold", {QStringLiteral("ALT+F10")});
            settled.clear();
            const int held = hotkeys.bind(
                QKeySequence(QStringLiteral("Alt+F10")), [&] { ++shown; }, note);
            QVERIFY(held);
            QTRY_COMPARE(settled, QList<bool>{false});
            QCOMPARE(hotkeys.state(held), GlobalHotkeys::State::Refused);
            QCOMPARE(hotkeys.state(test), GlobalHotkeys::State::Bound);
        }
        fake.terminate();
        fake.waitForFinished(3000);
        qunsetenv("XDG_SESSION_TYPE");
    }
};

int main(int argc, char** argv)
{
    // Without a display the application object aborts, and the bus started
    // here would outlive the test.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "needs an X display\n");
        return 1;
    }
    PrivateSession session;
    if (!session.start()) {
        fprintf(stderr, "could not start a private session bus\n");
        return 1;
    }
    QApplication app(argc, argv);
    DesktopSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_settings.moc"
