// The ratbag library against a daemon at its worst, played by the stand-in
// ratbagd on a private system bus (the real daemon cannot be made to do
// this): slow to answer everything, gone in the middle of a call, sending
// values of the wrong types, holding values far larger than any mouse has.
// The client is never kept waiting, never crashes, holds only what fits
// and ends at once. One library instance lives for the whole process; the
// cases run in order.

#include "commands/command_registry.h"
#include "device/device_table.h"
#include "device/device_worker.h"
#include "device/devices_handler.h"
#include "tests/support/address_checks.h"
#include "tests/support/command_answer.h"
#include "tests/support/fake_command_host.h"
#include "tests/support/peak_memory.h"
#include "tests/support/recording_page_events.h"
#include "tests/support/standin_ratbagd.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <array>

namespace {

constexpr int kContext = hxcontract::kContext;
const QString kMouse = QStringLiteral("RATBAG\\hidraw3");
const QString kG502 = QStringLiteral("logitech-g502-hero.device:hidraw3");

}  // namespace

class TestRatbagHostile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dataHome;
    PrivateSystemBus m_bus;
    StandInRatbagd m_daemon;
    std::unique_ptr<devices_handler> m_handler;
    DeviceTable m_table;
    RecordingPageEvents m_events;
    FakeCommandHost m_host;

    int state()
    {
        uint8_t value = 0xff;
        m_handler->hxReadProp(u"", u"", kContext, &value, 1, 0x22);
        return value;
    }
    QJsonObject description()
    {
        return QJsonDocument::fromJson(m_handler->describe(kMouse)).object();
    }

private slots:
    // A daemon that takes seconds over every answer: the library comes up
    // at once, says it is still looking, and the mouse arrives as any mouse
    // plugged in later does.
    void aSlowFirstLoadKeepsNoOneWaiting()
    {
        QVERIFY(m_dataHome.isValid());
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        QVERIFY(m_bus.start());
        QVERIFY2(m_daemon.start(1, {kG502}), qPrintable(m_daemon.output()));
        QVERIFY(m_daemon.slowDown(1500));
        QElapsedTimer took;
        took.start();
        m_handler = std::make_unique<devices_handler>(nullptr, QStringLiteral(HX_RATBAG_LIBRARY));
        setDeviceListRefresh([this] { m_table.refresh(*m_handler); });
        QVERIFY(m_handler->isLoaded());
        QCOMPARE(m_handler->listDevices().count(), 0);
        QCOMPARE(state(), int(hxcontract::kStateStarting));
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(QTest::qWaitFor(
            [&] { return m_events.events().contains(QStringLiteral("devicesChanged:1")); }, 20000));
        QCOMPARE(m_handler->listDevices().count(), 1);
        QCOMPARE(state(), 0);
    }

    // A page command while the daemon takes its time: the window's thread
    // goes on at once, the page is answered when the daemon is done.
    void aSlowWriteAnswersLater()
    {
        QElapsedTimer took;
        took.start();
        const auto answer = sendRequest(
            m_host, QStringLiteral(R"({"funcname":"changeDevice","HardwareID":"RATBAG\\hidraw3",)"
                                   R"("change":{"profile":0,"rate":500}})"));
        QVERIFY2(took.elapsed() < 300, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(answer->count, 0);
        const CommandAnswer done = awaitAnswer(answer, 30000);
        QVERIFY2(done.ok, qPrintable(done.text));
        QVERIFY(took.elapsed() >= 1500);
        QVERIFY(m_daemon.slowDown(0));
    }

    // Values of the wrong types for every object, and signals that are not
    // property changes at all: nothing of them is taken, nothing breaks.
    void wrongTypesAreLeftOut()
    {
        const QByteArray before = QJsonDocument(description()).toJson();
        QVERIFY(m_daemon.sendWrongTypes());
        QTest::qWait(800);
        QCOMPARE(QJsonDocument(description()).toJson(), before);
        QCOMPARE(m_handler->listDevices().count(), 1);
    }

    // Two mice of one model: each keeps its own record of what the daemon
    // cannot hold, and a save that fails leaves the mouse as it was.
    void eachMouseKeepsItsOwnRecord()
    {
        QVERIFY(
            !m_daemon.plug(QStringLiteral("logitech-g502-hero.device"), QStringLiteral("hidraw4"))
                 .isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return m_handler->listDevices().count() == 2; }));
        const QString other = QStringLiteral("RATBAG\\hidraw4");
        auto write = [&](const QString& id, std::array<uint8_t, 3> bytes) {
            return m_handler->hxWrite(reinterpret_cast<const char16_t*>(id.utf16()), u"", kContext,
                                      bytes.data(), 3, 0x1c00);
        };
        auto read = [&](const QString& id) {
            std::array<uint8_t, 3> bytes{};
            m_handler->hxRead(reinterpret_cast<const char16_t*>(id.utf16()), u"", kContext,
                              bytes.data(), 3, 0x1c00);
            return bytes;
        };
        QCOMPARE(write(kMouse, {1, 2, 3}), 0);
        QCOMPARE(write(other, {7, 8, 9}), 0);
        QDir store(m_dataHome.path() + QStringLiteral("/tesk/ratbag"));
        const QStringList records = store.entryList({QStringLiteral("*.mouse")}, QDir::Files);
        QCOMPARE(records.size(), 2);
        QVERIFY((read(kMouse) == std::array<uint8_t, 3>{1, 2, 3}));
        QVERIFY((read(other) == std::array<uint8_t, 3>{7, 8, 9}));

        // The second mouse's record cannot be replaced (a folder stands in
        // its place): the write fails and the mouse holds what it held.
        const QString record = [&] {
            for (const QString& name : records)
                if (name.contains(QLatin1String("hidraw4")))
                    return store.filePath(name);
            return QString();
        }();
        QVERIFY(!record.isEmpty());
        QVERIFY(QFile::remove(record) && QDir().mkdir(record));
        QVERIFY(write(other, {4, 5, 6}) != 0);
        QVERIFY((read(other) == std::array<uint8_t, 3>{7, 8, 9}));
        QVERIFY((read(kMouse) == std::array<uint8_t, 3>{1, 2, 3}));
        QVERIFY(QDir().rmdir(record));
        QVERIFY(m_daemon.unplug(QStringLiteral("hidraw4")));
        QVERIFY(QTest::qWaitFor([&] { return m_handler->listDevices().count() == 1; }));
    }

    // Addresses and sizes that run past the memory or wrap around are
    // refused, whatever a page sends.
    void addressesPastTheEndAreRefused()
    {
        QCOMPARE(callsPastTheEnd(*m_handler, kMouse, kContext), 0);
    }

    // A name, a macro and a list each several times longer than any mouse
    // has (the stand-in's bus library cannot send replies of megabytes
    // reliably): the library holds what a mouse can have, in little memory.
    void hugeValuesAreCut()
    {
        QVERIFY(resetPeakMemory());
        const qint64 start = peakMemoryKiB();
        m_events.clear();
        QVERIFY(m_daemon.bloat(QStringLiteral("hidraw3"), 8000, 2500, 8000));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return description()[QStringLiteral("profiles")]
                                    .toArray()[0]
                                    .toObject()
                                    .value(QStringLiteral("name"))
                                    .toString()
                                    .size()
                                > 100;
                     },
                     30000),
                 qPrintable(m_daemon.output()));
        QVERIFY2(m_daemon.running(), qPrintable(m_daemon.output()));
        const QJsonObject profile =
            description()[QStringLiteral("profiles")].toArray()[0].toObject();
        QVERIFY(profile[QStringLiteral("name")].toString().size() <= hxcontract::kMaxNameBytes);
        QVERIFY(profile[QStringLiteral("dpi")].toObject()[QStringLiteral("list")].toArray().size()
                <= hxcontract::kMaxDpiValues);
        const QJsonObject first = profile[QStringLiteral("buttons")].toArray()[0].toObject();
        QCOMPARE(first[QStringLiteral("record")].toArray()[0].toInt(), 7);  // shown as it is
        const qint64 grew = peakMemoryKiB() - start;
        QVERIFY2(grew < 200 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grew)));
    }

    // The daemon gone in the middle of a write: the write fails with the
    // reason, soon; the library says the daemon is not running.
    void theDaemonVanishingMidCall()
    {
        QVERIFY(m_daemon.vanishOnNextCall());
        QElapsedTimer took;
        took.start();
        const int status = m_handler->apply(kMouse, R"({"profile":0,"rate":1000})");
        QVERIFY(status != 0);
        QVERIFY2(took.elapsed() < 6000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(QTest::qWaitFor([&] { return state() == int(hxcontract::kStateNotRunning); }));
        QCOMPARE(m_handler->listDevices().count(), 0);
    }

    // A process that loads the library and ends while the daemon takes
    // seconds over its first answer ends at once.
    void quittingDuringTheFirstLoad()
    {
        StandInRatbagd slow;
        QVERIFY2(slow.start(1, {kG502}), qPrintable(slow.output()));
        QVERIFY(slow.slowDown(8000));
        QProcess probe;
        QElapsedTimer took;
        took.start();
        probe.start(QStringLiteral(RATBAG_QUIT_PROBE), {QStringLiteral(HX_RATBAG_LIBRARY)});
        QVERIFY(probe.waitForFinished(20000));
        QCOMPARE(probe.exitCode(), 0);
        QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
        slow.slowDown(0);
    }

    void cleanupTestCase()
    {
        DeviceWorker::instance().drain();
        setDeviceListRefresh(nullptr);
        m_handler.reset();
        m_daemon.stop();
    }
};

QTEST_GUILESS_MAIN(TestRatbagHostile)
#include "test_ratbag_hostile.moc"
