// The ratbag library as the client loads it (through the client's own
// binding), against the stand-in ratbagd on a private system bus: what it
// lists, what lands in the daemon and how often it is committed, the
// daemon's traps, another program's changes, hot-plug, and the daemon
// leaving, coming back, speaking another version or not being there.
// One library instance lives for the whole process, as in the client; the
// cases run in order.

#include "device/device_table.h"
#include "device/devices_handler.h"
#include "tests/support/recording_page_events.h"
#include "tests/support/standin_ratbagd.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonArray>
#include <QtTest>

namespace {

constexpr int kContext = 0x1016;
const QString kMouse = QStringLiteral("RATBAG\\hidraw3");

}  // namespace

class TestRatbagLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dataHome;  // where the host keeps what ratbagd cannot
    PrivateSystemBus m_bus;
    StandInRatbagd m_daemon;
    std::unique_ptr<devices_handler> m_handler;
    DeviceTable m_table;
    RecordingPageEvents m_events;

    std::vector<uint8_t> readProp(const QString& id, int prop, int size, int* status = nullptr)
    {
        std::vector<uint8_t> bytes(size_t(size), 0);
        const std::u16string hid = id.toStdU16String();
        const int s = m_handler->hxReadProp(hid.c_str(), u"", kContext, bytes.data(), size, prop);
        if (status)
            *status = s;
        return bytes;
    }
    int writeProp(const QString& id, int prop, std::vector<uint8_t> bytes)
    {
        const std::u16string hid = id.toStdU16String();
        return m_handler->hxWriteProp(hid.c_str(), u"", kContext, bytes.data(), int(bytes.size()),
                                      prop);
    }
    int writeMemory(const QString& id, int address, std::vector<uint8_t> bytes)
    {
        const std::u16string hid = id.toStdU16String();
        return m_handler->hxWrite(hid.c_str(), u"", kContext, bytes.data(), int(bytes.size()),
                                  address);
    }
    QJsonObject heldProfile(int index)
    {
        return m_daemon.held(QStringLiteral("hidraw3"))[QStringLiteral("profiles")]
            .toArray()[index]
            .toObject();
    }
    int refusal() { return readProp(kMouse, 0x21, 1)[0]; }
    bool waitForCommit(int stage, int dpi)
    {
        return QTest::qWaitFor([&] {
            return heldProfile(0)[QStringLiteral("stages")]
                       .toArray()[stage]
                       .toObject()[QStringLiteral("dpi")]
                       .toInt()
                   == dpi;
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dataHome.isValid());
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        QVERIFY(m_bus.start());
        QVERIFY2(m_daemon.start(1, {QStringLiteral("logitech-g502-hero.device:hidraw3")}),
                 qPrintable(m_daemon.output()));
        m_handler = std::make_unique<devices_handler>(nullptr, QStringLiteral(HX_RATBAG_LIBRARY));
        QVERIFY(m_handler->isLoaded());
        setDeviceListRefresh([this] { m_table.refresh(*m_handler); });
    }
    void cleanupTestCase()
    {
        setDeviceListRefresh(nullptr);
        m_handler.reset();
        m_daemon.stop();
    }

    void listsTheDaemonsMice()
    {
        const DeviceListBlock block = m_handler->listDevices();
        QCOMPARE(block.count(), 1);
        const DeviceInfo d = block.record(0);
        QCOMPARE(d.deviceId, QStringLiteral("Logitech G502 Hero"));
        QCOMPARE(d.hardwareId, kMouse);
        QCOMPARE(d.devicePath, QStringLiteral("/org/freedesktop/ratbag1/device/hidraw3"));
        QCOMPARE(readProp(QString(), 0x22, 1)[0], uint8_t(0));  // ready
        const auto caps = readProp(kMouse, 0x20, 24);
        QCOMPARE(int(caps[1]), 8);   // buttons
        QCOMPARE(int(caps[2]), 3);   // profiles
        QCOMPARE(int(caps[11]), 5);  // API 1: the stage count is the mouse's
    }

    // One DPI change: one resolution set and one commit; a value the mouse
    // does not offer is refused before anything is sent.
    void dpiChangeLandsWithOneCommit()
    {
        std::vector<uint8_t> dpi = readProp(kMouse, 0x10, 42);
        QCOMPARE(dpi[0], uint8_t(5));
        QVERIFY(m_daemon.resetCalls());
        dpi[2 + 1 * 5] = 1600 & 0xff;
        dpi[3 + 1 * 5] = 1600 >> 8;
        QCOMPARE(writeProp(kMouse, 0x10, dpi), 0);
        QVERIFY(waitForCommit(1, 1600));
        const auto calls = m_daemon.calls();
        QCOMPARE(calls.value(QStringLiteral("Set:Resolution")), 1u);
        QCOMPARE(calls.value(QStringLiteral("Commit")), 1u);

        QVERIFY(m_daemon.resetCalls());
        dpi[2] = 0x35;  // 309 DPI: not a step of this mouse
        dpi[3] = 0x01;
        QVERIFY(writeProp(kMouse, 0x10, dpi) != 0);
        QCOMPARE(refusal(), 1);
        QVERIFY(m_daemon.calls().isEmpty());

        // A value the daemon takes and does not keep: the read-back finds
        // it, and the write is answered as failed.
        dpi = readProp(kMouse, 0x10, 42);
        QVERIFY(m_daemon.dropNextSet());
        dpi[2 + 2 * 5] = 2400 & 0xff;
        dpi[3 + 2 * 5] = 2400 >> 8;
        QVERIFY(writeProp(kMouse, 0x10, dpi) != 0);
        QCOMPARE(refusal(), 5);
        QVERIFY((readProp(kMouse, 0x10, 42)[2 + 2 * 5] | readProp(kMouse, 0x10, 42)[3 + 2 * 5] << 8)
                != 2400);

        // A rate outside the mouse's list is refused here too (ratbagd would
        // take it and fail later).
        QVERIFY(writeProp(kMouse, 0x11, {9}) != 0);
        QCOMPARE(writeProp(kMouse, 0x11, {2}), 0);  // 250 Hz
        QVERIFY(
            QTest::qWaitFor([&] { return heldProfile(0)[QStringLiteral("rate")].toInt() == 250; }));
    }

    // Another program changes stage 3: the page's next write of another
    // stage does not put its stale view of stage 3 back.
    void anotherProgramsChangeIsKept()
    {
        std::vector<uint8_t> dpi = readProp(kMouse, 0x10, 42);
        QDBusMessage set = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ratbag1"),
            QStringLiteral("/org/freedesktop/ratbag1/resolution/hidraw3/p0/r3"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << QStringLiteral("org.freedesktop.ratbag1.Resolution") << QStringLiteral("Resolution")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(3200)))));
        QDBusConnection other =
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("other"));
        QCOMPARE(other.call(set).type(), QDBusMessage::ReplyMessage);
        // The page has not read since: its block still says 1600 there.
        dpi[2] = 800 & 0xff;
        dpi[3] = 800 >> 8;
        QCOMPARE(writeProp(kMouse, 0x10, dpi), 0);
        QVERIFY(waitForCommit(0, 800));
        QCOMPARE(heldProfile(0)[QStringLiteral("stages")]
                     .toArray()[3]
                     .toObject()[QStringLiteral("dpi")]
                     .toInt(),
                 3200);
        // And the model followed the daemon's signal: the page now reads it.
        const auto now = readProp(kMouse, 0x10, 42);
        QCOMPARE(now[2 + 3 * 5] | now[3 + 3 * 5] << 8, 3200);
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    }

    // Buttons: a key with modifiers as a macro of presses; disabling on
    // API 1 through Disable() (a mapping of type 0 would bring the daemon
    // down); a macro with waits of 0, 1 and 65535 ms.
    void buttonsLandAsTheDaemonWantsThem()
    {
        // Slot 3: A down, waits 0, 1, 65535, A up.
        std::vector<uint8_t> slot = {0x4d, 5, 0, 1, 0x41, 0,    0, 2, 0,    0, 0, 2,
                                     1,    0, 0, 2, 0xff, 0xff, 0, 0, 0x41, 0, 0};
        QCOMPARE(writeMemory(kMouse, 0x1000 + 3 * 0x400, slot), 0);
        std::vector<uint8_t> buttons = readProp(kMouse, 0x13, 32);
        QVERIFY(m_daemon.resetCalls());
        const uint8_t keyCtrlC[4] = {2, 1, 0x06, 0}, disabled[4] = {0, 0, 0, 0},
                      macro[4] = {5, 3, 1, 0};
        std::copy(keyCtrlC, keyCtrlC + 4, buttons.begin() + 4 * 5);
        std::copy(disabled, disabled + 4, buttons.begin() + 4 * 6);
        std::copy(macro, macro + 4, buttons.begin() + 4 * 7);
        QCOMPARE(writeProp(kMouse, 0x13, buttons), 0);
        const auto calls = m_daemon.calls();
        QCOMPARE(calls.value(QStringLiteral("Set:Mapping")), 2u);
        QCOMPARE(calls.value(QStringLiteral("Disable")), 1u);
        QCOMPARE(calls.value(QStringLiteral("Commit")), 1u);
        QVERIFY(m_daemon.running());
        QVERIFY(QTest::qWaitFor([&] {
            const QJsonArray b = heldProfile(0)[QStringLiteral("buttons")].toArray();
            return b[6].toArray()[0].toInt() == 0 && b[7].toArray()[0].toInt() == 4;
        }));
        const QJsonArray b = heldProfile(0)[QStringLiteral("buttons")].toArray();
        QCOMPARE(b[5].toArray()[1].toArray(), QJsonArray({QJsonArray{1, 29}, QJsonArray{1, 46},
                                                          QJsonArray{2, 46}, QJsonArray{2, 29}}));
        QCOMPARE(b[7].toArray()[1].toArray(),
                 QJsonArray({QJsonArray{1, 30}, QJsonArray{3, 0}, QJsonArray{3, 1},
                             QJsonArray{3, 65535}, QJsonArray{2, 30}}));
        // The page reads back what it wrote.
        QCOMPARE(readProp(kMouse, 0x13, 32), buttons);

        // Editing the macro a button plays updates the button.
        slot[3 + 4 + 1] = 9;  // the first wait becomes 9 ms
        QCOMPARE(writeMemory(kMouse, 0x1000 + 3 * 0x400, slot), 0);
        QVERIFY(QTest::qWaitFor([&] {
            return heldProfile(0)[QStringLiteral("buttons")].toArray()[7].toArray()[1].toArray()[1]
                   == QJsonArray({3, 9});
        }));
    }

    // A mode switch is one SetActive and no commit.
    void modeSwitchIsOneCall()
    {
        QVERIFY(m_daemon.resetCalls());
        QCOMPARE(writeProp(kMouse, 0x02, {2}), 0);
        const auto calls = m_daemon.calls();
        QCOMPARE(calls.value(QStringLiteral("SetActive")), 1u);
        QCOMPARE(calls.value(QStringLiteral("Commit")), 0u);
        QCOMPARE(readProp(kMouse, 0x02, 1)[0], uint8_t(2));
        QVERIFY(writeProp(kMouse, 0x02, {4}) != 0);  // the mouse has three profiles
        QCOMPARE(refusal(), 2);
        QCOMPARE(writeProp(kMouse, 0x02, {0}), 0);
    }

    // A commit the mouse fails comes back as Resync: the model holds the
    // mouse's values again, and the page is told to read them.
    void failedCommitIsResynced()
    {
        std::vector<uint8_t> dpi = readProp(kMouse, 0x10, 42);
        m_events.clear();
        QVERIFY(m_daemon.failNextCommit());
        dpi[2 + 4 * 5] = 3200 & 0xff;
        dpi[3 + 4 * 5] = 3200 >> 8;
        QCOMPARE(writeProp(kMouse, 0x10, dpi), 0);  // taken by the daemon, for now
        QVERIFY(QTest::qWaitFor(
            [&] { return m_events.events().contains(QStringLiteral("devicesChanged:1")); }));
        const auto now = readProp(kMouse, 0x10, 42);
        QCOMPARE(now[2 + 4 * 5] | now[3 + 4 * 5] << 8, 2000);
        QCOMPARE(refusal(), 5);
    }

    // Six plugs and unplugs in a row: each reaches the client once.
    void everyPlugAndUnplugIsSeen()
    {
        m_events.clear();
        for (int i = 0; i < 6; ++i) {
            if (i % 2)
                QVERIFY(m_daemon.unplug(QStringLiteral("hidraw9")));
            else
                QVERIFY(
                    !m_daemon
                         .plug(QStringLiteral("asus-rog-buzzard.device"), QStringLiteral("hidraw9"))
                         .isEmpty());
            QVERIFY(QTest::qWaitFor([&] { return m_events.events().size() == i + 1; }));
        }
        QCOMPARE(m_events.events(),
                 (QStringList{"devicesChanged:1", "devicesChanged:2", "devicesChanged:1",
                              "devicesChanged:2", "devicesChanged:1", "devicesChanged:2"}));
        QCOMPARE(m_table.entries().size(), 1);
    }

    // The daemon leaves the bus and comes back: removal, then arrival.
    void daemonRestart()
    {
        m_events.clear();
        QVERIFY(m_daemon.leaveBus(400));
        QVERIFY(QTest::qWaitFor([&] { return m_events.events().size() == 2; }, 10000));
        QCOMPARE(m_events.events(), (QStringList{"devicesChanged:2", "devicesChanged:1"}));
        QCOMPARE(m_handler->listDevices().count(), 1);
    }

    // API 2: Disable() is gone and type 0 disables; resolutions can be
    // switched off, so the stage count is the page's.
    void speaksApiVersionTwo()
    {
        m_daemon.stop();
        QVERIFY(QTest::qWaitFor([&] { return m_handler->listDevices().count() == 0; }));
        QVERIFY(m_daemon.start(2, {QStringLiteral("logitech-g502-hero.device:hidraw3")}));
        QVERIFY(QTest::qWaitFor([&] { return m_handler->listDevices().count() == 1; }));
        QCOMPARE(int(readProp(kMouse, 0x20, 24)[11]), 1);
        std::vector<uint8_t> buttons = readProp(kMouse, 0x13, 32);
        std::fill(buttons.begin() + 4 * 6, buttons.begin() + 4 * 7, 0);
        QVERIFY(m_daemon.resetCalls());
        QCOMPARE(writeProp(kMouse, 0x13, buttons), 0);
        QCOMPARE(m_daemon.calls().value(QStringLiteral("Set:Mapping")), 1u);
        std::vector<uint8_t> dpi = readProp(kMouse, 0x10, 42);
        dpi[0] = 3;
        QCOMPARE(writeProp(kMouse, 0x10, dpi), 0);
        QCOMPARE(m_daemon.calls().value(QStringLiteral("Set:IsDisabled")), 2u);
        QCOMPARE(readProp(kMouse, 0x10, 42)[0], uint8_t(3));
    }

    // Any other version: no devices and the state says why; no daemon at
    // all: the state says that.
    void otherVersionsAndNoDaemon()
    {
        m_daemon.stop();
        QVERIFY(QTest::qWaitFor([&] { return m_handler->listDevices().count() == 0; }));
        QVERIFY(m_daemon.start(3, {QStringLiteral("logitech-g502-hero.device:hidraw3")}));
        QVERIFY(QTest::qWaitFor([&] { return readProp(QString(), 0x22, 1)[0] == 2; }));
        QCOMPARE(m_handler->listDevices().count(), 0);
        m_daemon.stop();
        QVERIFY(QTest::qWaitFor([&] { return readProp(QString(), 0x22, 1)[0] == 1; }));
    }
};

QTEST_GUILESS_MAIN(TestRatbagLibrary)
#include "test_ratbag_library.moc"
