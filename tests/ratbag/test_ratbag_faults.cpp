// The ratbag library against what the real daemon cannot be made to do
// here, played by the stand-in ratbagd (tests/ratbag/standin_ratbagd.py,
// answering as libratbag 0.17 does): a value taken and not kept, a commit
// the mouse fails, hot-plug six times over, the daemon leaving the bus and
// coming back, API version 2, a version it does not speak, no daemon.
// One library instance lives for the whole process; the cases run in order.

#include "device/device_table.h"
#include "device/devices_handler.h"
#include "tests/support/recording_page_events.h"
#include "tests/support/standin_ratbagd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

constexpr int kContext = hxcontract::kContext;
const QString kMouse = QStringLiteral("RATBAG\\hidraw3");

}  // namespace

class TestRatbagFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dataHome;
    PrivateSystemBus m_bus;
    StandInRatbagd m_daemon;
    std::unique_ptr<devices_handler> m_handler;
    DeviceTable m_table;
    RecordingPageEvents m_events;

    std::vector<uint8_t> readProp(const QString& id, int prop, int size)
    {
        std::vector<uint8_t> bytes(size_t(size), 0);
        const std::u16string hid = id.toStdU16String();
        m_handler->hxReadProp(hid.c_str(), u"", kContext, bytes.data(), size, prop);
        return bytes;
    }
    int writeProp(int prop, std::vector<uint8_t> bytes)
    {
        const std::u16string hid = kMouse.toStdU16String();
        return m_handler->hxWriteProp(hid.c_str(), u"", kContext, bytes.data(), int(bytes.size()),
                                      prop);
    }
    int apply(const char* change) { return m_handler->apply(kMouse, QByteArray(change)); }
    int refusal() { return readProp(kMouse, 0x21, 1)[0]; }
    int stageDpi(int stage)
    {
        const QJsonObject p = QJsonDocument::fromJson(m_handler->describe(kMouse))
                                  .object()[QStringLiteral("profiles")]
                                  .toArray()[0]
                                  .toObject();
        return p[QStringLiteral("stages")].toArray()[stage].toObject()[QStringLiteral("x")].toInt();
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
        // The library looks for the mice on its own thread.
        QVERIFY(QTest::qWaitFor([&] { return m_handler->listDevices().count() == 1; }));
    }
    void cleanupTestCase()
    {
        setDeviceListRefresh(nullptr);
        m_handler.reset();
        m_daemon.stop();
    }

    // A value the daemon takes and does not keep: the read-back finds it,
    // the write is answered as failed with its reason, the model holds
    // what the daemon holds.
    void aDroppedWriteIsFound()
    {
        QCOMPARE(readProp(QString(), 0x22, 1)[0], uint8_t(0));  // ready
        const int before = stageDpi(2);
        QVERIFY(m_daemon.dropNextSet());
        QVERIFY(apply(R"({"profile":0,"stages":[{"index":2,"x":2400}]})") != 0);
        QCOMPARE(refusal(), 5);
        QCOMPARE(stageDpi(2), before);
        QCOMPARE(apply(R"({"profile":0,"stages":[{"index":2,"x":2400}]})"), 0);
        QCOMPARE(stageDpi(2), 2400);
    }

    // On API 1 a button is switched off with Disable() (a mapping of type
    // none would bring that daemon down), and read back as unknown.
    void disablingOnApiOne()
    {
        QVERIFY(m_daemon.resetCalls());
        QCOMPARE(apply(R"({"profile":0,"buttons":[{"index":6,"record":[0,0,0,0]}]})"), 0);
        QCOMPARE(m_daemon.calls().value(QStringLiteral("Disable")), 1u);
        QVERIFY(m_daemon.running());
        const QJsonArray buttons = QJsonDocument::fromJson(m_handler->describe(kMouse))
                                       .object()[QStringLiteral("profiles")]
                                       .toArray()[0]
                                       .toObject()[QStringLiteral("buttons")]
                                       .toArray();
        QCOMPARE(buttons[6].toObject()[QStringLiteral("record")].toArray(),
                 QJsonArray({0, 0, 0, 0}));
    }

    // A commit the mouse fails comes back as Resync: the model holds the
    // mouse's values again, and the client is told to read them.
    void failedCommitIsResynced()
    {
        m_events.clear();
        QVERIFY(m_daemon.failNextCommit());
        const int before = stageDpi(4);
        QCOMPARE(apply(R"({"profile":0,"stages":[{"index":4,"x":3200}]})"), 0);  // taken, for now
        QVERIFY(QTest::qWaitFor(
            [&] { return m_events.events().contains(QStringLiteral("devicesChanged:3")); }));
        QCOMPARE(stageDpi(4), before);
        QCOMPARE(refusal(), 5);
    }

    // Six plugs and unplugs in a row: each reaches the client once.
    void everyPlugAndUnplugIsSeen()
    {
        QTest::qWait(200);  // the resync before has been told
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
        const QJsonObject p = QJsonDocument::fromJson(m_handler->describe(kMouse))
                                  .object()[QStringLiteral("profiles")]
                                  .toArray()[0]
                                  .toObject();
        QCOMPARE(p[QStringLiteral("minStages")].toInt(), 1);
        QVERIFY(m_daemon.resetCalls());
        QCOMPARE(apply(R"({"profile":0,"buttons":[{"index":6,"record":[0,0,0,0]}]})"), 0);
        QCOMPARE(m_daemon.calls().value(QStringLiteral("Set:Mapping")), 1u);
        QCOMPARE(apply(R"({"profile":0,"stageCount":3})"), 0);
        QCOMPARE(m_daemon.calls().value(QStringLiteral("Set:IsDisabled")), 2u);
        QCOMPARE(readProp(kMouse, 0x10, 42)[0], uint8_t(3));

        // A count below the active and default stage, with a new active one:
        // the daemon refuses to switch off either, so the active (and
        // default) stage moves first.
        QCOMPARE(apply(R"({"profile":0,"stageCount":5,"activeStage":4})"), 0);
        QCOMPARE(apply(R"({"profile":0,"stageCount":2,"activeStage":0})"), 0);
        const std::vector<uint8_t> dpi = readProp(kMouse, 0x10, 42);
        QCOMPARE(int(dpi[0]), 2);
        QCOMPARE(int(dpi[1]), 0);
    }

    // Any other version: no devices and the state says why; the daemon
    // gone: the state says that.
    void otherVersionsAndNoDaemon()
    {
        m_daemon.stop();
        QVERIFY(QTest::qWaitFor([&] { return m_handler->listDevices().count() == 0; }));
        QVERIFY(m_daemon.start(3, {QStringLiteral("logitech-g502-hero.device:hidraw3")}));
        QVERIFY(QTest::qWaitFor([&] { return readProp(QString(), 0x22, 1)[0] == 2; }));
        QCOMPARE(m_handler->listDevices().count(), 0);
        // The daemon left: it is installed (the bus had it), not running.
        m_daemon.stop();
        QVERIFY(QTest::qWaitFor([&] { return readProp(QString(), 0x22, 1)[0] == 3; }));
    }
};

QTEST_GUILESS_MAIN(TestRatbagFaults)
#include "test_ratbag_faults.moc"
