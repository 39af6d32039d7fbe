// The device binding against the simulated library: what the client reads
// out of the list block, how it degrades without the library or one of its
// exports, the one-in-five notification rule, and the device table under
// notifications from the library's own thread.

#include "device/device_blocks.h"
#include "device/device_library_choice.h"
#include "device/device_table.h"
#include "device/devices_handler.h"
#include "tests/support/recording_page_events.h"
#include "tests/support/sim_control.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>

namespace {

const QString kFirst = QStringLiteral("HX\\VID_F0D1&PID_0001&MI_01\\0");
const QString kSecond = QStringLiteral("HX\\VID_F0D1&PID_0002&MI_01\\0");

void putText16(uint8_t* field, const QString& text, bool terminate)
{
    for (int i = 0; i < text.size(); ++i) {
        field[2 * i] = uint8_t(text.at(i).unicode() & 0xff);
        field[2 * i + 1] = uint8_t(text.at(i).unicode() >> 8);
    }
    if (terminate)
        field[2 * text.size()] = field[2 * text.size() + 1] = 0;
}

}  // namespace

class TestDeviceLibrary : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

    QString folder(const QString& name) const { return m_root.path() + QLatin1Char('/') + name; }

private slots:
    void recordFieldsEndAtTheirFieldWhenUnterminated()
    {
        DeviceListBlock block;
        block.bytes[0] = 1;
        uint8_t* r = block.bytes.data() + 2;
        std::memset(r, 'A', 40);  // DeviceID fills its field: no NUL
        std::memcpy(r + 40, "1.0", 3);
        std::memset(r + 71, 'M', 2);
        // 255 characters fill the 510 bytes of DevicePath; HardwareID follows it.
        putText16(r + 1085, QString(255, QLatin1Char('p')), false);
        putText16(r + 1595, QStringLiteral("HW\u00e9"), true);
        const DeviceInfo d = block.record(0);
        QCOMPARE(d.deviceId, QString(40, QLatin1Char('A')));
        QCOMPARE(d.version, QStringLiteral("1.0"));
        QCOMPARE(d.mask, QStringLiteral("MM"));
        QCOMPARE(d.devicePath, QString(255, QLatin1Char('p')));
        QCOMPARE(d.hardwareId, QStringLiteral("HW\u00e9"));
    }

    void moreThanTwentyDevicesReadAsTwenty()
    {
        QStringList devices;
        for (int i = 0; i < 23; ++i)
            devices << simDevice(QStringLiteral("D%1").arg(i), QStringLiteral("HW%1").arg(i));
        QVERIFY(installSimulatedLibrary(QStringLiteral(HX_LIBRARY), folder("many"), devices));
        devices_handler handler(nullptr, folder("many") + QStringLiteral("/libhx.so"));
        const DeviceListBlock block = handler.listDevices();
        QCOMPARE(int(block.bytes[0]), 23);  // what the library says
        QCOMPARE(block.count(), 20);
        QCOMPARE(block.record(19).hardwareId, QStringLiteral("HW19"));
        QCOMPARE(block.record(0).sn, QStringLiteral("SN-D0"));
        QCOMPARE(block.record(0).version, QStringLiteral("2.0.1"));
        QCOMPARE(block.record(0).devicePath, QStringLiteral("/dev/hidraw-D0"));
    }

    void missingLibraryLeavesEveryEntryNull()
    {
        devices_handler handler(nullptr, folder("nowhere") + QStringLiteral("/libhx.so"));
        QVERIFY(!handler.isLoaded());
        QVERIFY(!handler.hxDevices && !handler.hxRead && !handler.hxWrite && !handler.hxNotify
                && !handler.hxReadProp && !handler.hxWriteProp && !handler.hxonDeviceData);
        QCOMPARE(handler.listDevices().count(), 0);
        QCOMPARE(devices_handler::current(), &handler);
    }

    void libraryWithoutDataExportStillLists()
    {
        QVERIFY(installSimulatedLibrary(QStringLiteral(HX_LIBRARY_WITHOUT_DEVICE_DATA),
                                        folder("nodata"),
                                        {simDevice(QStringLiteral("HX-M1"), kFirst)}));
        devices_handler handler(nullptr, folder("nodata") + QStringLiteral("/libhx.so"));
        QVERIFY(handler.isLoaded());
        QVERIFY(!handler.hxonDeviceData);
        QVERIFY(handler.hxDevices && handler.hxRead && handler.hxWrite && handler.hxEraseRom);
        const DeviceListBlock block = handler.listDevices();
        QCOMPARE(block.count(), 1);
        QCOMPARE(block.record(0).hardwareId, kFirst);
        // Nothing armed the reports, so the mouse has nobody to send them to.
        QCOMPARE(simControl(folder("nodata"),
                            QStringLiteral("data ") + kFirst + QStringLiteral(" 0aff000000000000")),
                 QStringLiteral("ok 0"));
    }

    // The remaining cases share one library, loaded once.
    void onlyEveryFifthNotificationRefreshes()
    {
        QVERIFY(installSimulatedLibrary(QStringLiteral(HX_LIBRARY), folder("main"),
                                        {simDevice(QStringLiteral("HX-M1"), kFirst),
                                         simDevice(QStringLiteral("HX-M2"), kSecond)}));
        devices_handler handler(nullptr, folder("main") + QStringLiteral("/libhx.so"));
        DeviceTable table;
        std::atomic<int> refreshes{0};
        setDeviceListRefresh([&] {
            ++refreshes;
            table.refresh(handler);
        });
        QCOMPARE(simControl(folder("main"), QStringLiteral("event 0x10003 10")),
                 QStringLiteral("ok"));
        QCOMPARE(refreshes.load(), 2);
        QCOMPARE(table.entries().keys(), QStringList({"HX-M1", "HX-M2"}));
        QCOMPARE(table.entries().value("HX-M2").hardwareId, kSecond);
        QCOMPARE(table.counts().value("HX-M1"), 2);

        // An arrival is five notifications, and one of them refreshes: the
        // table grows.
        QCOMPARE(simControl(folder("main"), QStringLiteral("plug HW3 HX-M3")),
                 QStringLiteral("ok"));
        QCOMPARE(refreshes.load(), 3);
        QCOMPARE(table.entries().size(), 3);
        QCOMPARE(table.counts().value("HX-M3"), 1);
        QCOMPARE(simControl(folder("main"), QStringLiteral("unplug HW3")), QStringLiteral("ok"));
        QCOMPARE(simControl(folder("main"), QStringLiteral("event 1 3")), QStringLiteral("ok"));
        setDeviceListRefresh(nullptr);
    }

    // Plugs and unplugs in a row, whatever the notifications before them:
    // each reaches the program once, with the table already rebuilt.
    void everyPlugAndUnplugReachesTheProgram()
    {
        devices_handler handler(nullptr, folder("main") + QStringLiteral("/libhx.so"));
        DeviceTable table;
        RecordingPageEvents events;
        QList<int> sizesSeen;
        setDeviceListRefresh([&] {
            table.refresh(handler);
            sizesSeen << table.entries().size();
        });
        QCOMPARE(simControl(folder("main"), QStringLiteral("event 7 3")), QStringLiteral("ok"));
        sizesSeen.clear();
        events.clear();
        for (int i = 0; i < 6; ++i) {
            const QString line =
                i % 2 ? QStringLiteral("unplug HW9") : QStringLiteral("plug HW9 HX-M9");
            QCOMPARE(simControl(folder("main"), line), QStringLiteral("ok"));
        }
        setDeviceListRefresh(nullptr);
        QCOMPARE(sizesSeen, (QList<int>{3, 2, 3, 2, 3, 2}));
        QCOMPARE(events.events(),
                 (QStringList{"devicesChanged:1", "devicesChanged:2", "devicesChanged:1",
                              "devicesChanged:2", "devicesChanged:1", "devicesChanged:2"}));
    }

    // Which library loads: the environment, the configuration, then this
    // copy's default; a name with a path is refused and the next decides.
    void libraryChoice_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("refused");
        QTest::newRow("build folder default") << ""
                                              << "" << false << "libhx.so" << false;
        QTest::newRow("installed default") << ""
                                           << "" << true << "libhx-ratbag.so" << false;
        QTest::newRow("configured") << ""
                                    << "libhx.so" << true << "libhx.so" << false;
        QTest::newRow("environment first") << "libhx-ratbag.so"
                                           << "libhx.so" << false << "libhx-ratbag.so" << false;
        QTest::newRow("environment with a path") << "/tmp/libx.so"
                                                 << "libhx.so" << true << "libhx.so" << true;
        QTest::newRow("configured upwards") << ""
                                            << "../libx.so" << true << "libhx-ratbag.so" << true;
        QTest::newRow("dot dot") << ".."
                                 << "" << false << "libhx.so" << true;
    }
    void libraryChoice()
    {
        QFETCH(QString, environment);
        QFETCH(QString, configured);
        QFETCH(bool, installed);
        QFETCH(QString, chosen);
        QFETCH(bool, refused);
        const DeviceLibraryChoice choice = chooseDeviceLibrary(environment, configured, installed);
        QCOMPARE(choice.fileName, chosen);
        QCOMPARE(!choice.refused.isEmpty(), refused);
    }

    // Lines the control channel cannot carry out: each gets its own error,
    // and the mice stay as they were.
    void controlLinesThatFitNoCommand_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("answer");
        QTest::newRow("unknown") << "blink HX"
                                 << "error unknown command";
        QTest::newRow("empty") << ""
                               << "error unknown command";
        QTest::newRow("too few") << "unplug"
                                 << "error usage: unplug HWID";
        QTest::newRow("too many") << "read HW 0 8 9"
                                  << "error usage: read HWID ADDR SIZE";
        QTest::newRow("bad number") << "event seven"
                                    << "error bad number";
        QTest::newRow("oversized read") << "read HW 0 999999"
                                        << "error bad number";
        QTest::newRow("short report") << "data HW 0102"
                                      << "error a report is 16 hex digits";
        QTest::newRow("not hex") << "data HW 01020304050607zz"
                                 << "error bad report";
        QTest::newRow("absent mouse") << "unplug NOBODY"
                                      << "error no such device";
    }
    void controlLinesThatFitNoCommand()
    {
        QFETCH(QString, line);
        QFETCH(QString, answer);
        devices_handler handler(nullptr, folder("main") + QStringLiteral("/libhx.so"));
        QCOMPARE(simControl(folder("main"), line), answer);
        QCOMPARE(simControl(folder("main"), QStringLiteral("list")),
                 QStringLiteral("ok ") + kFirst + QLatin1Char(' ') + kSecond);
    }

    // A library that delivers a data report on its own thread while the
    // refresh of a notification arms it: the callbacks must not wait on a
    // lock their own thread holds. Five notifications in a row: one of
    // them reaches the program, whatever the tests before raised.
    void reportWhileArmingDoesNotWaitOnItself()
    {
        devices_handler handler(nullptr, folder("main") + QStringLiteral("/libhx.so"));
        DeviceTable table;
        RecordingPageEvents events;
        setDeviceListRefresh([&] { table.refresh(handler); });
        QCOMPARE(simControl(folder("main"), QStringLiteral("report-on-arm 1")),
                 QStringLiteral("ok"));
        QCOMPARE(simControl(folder("main"), QStringLiteral("event 1 5")), QStringLiteral("ok"));
        QCOMPARE(simControl(folder("main"), QStringLiteral("report-on-arm 0")),
                 QStringLiteral("ok"));
        setDeviceListRefresh(nullptr);
        QVERIFY2(events.events().contains(QStringLiteral("onDeviceData:0100000000000000")),
                 qPrintable(events.events().join(QLatin1Char(' '))));
        QVERIFY(events.events().contains(QStringLiteral("devicesChanged:1")));
    }

    // The library thread rebuilds the table as fast as it can while this
    // thread rebuilds and reads it: every table read is one whole listing.
    void tableStaysWholeUnderNotifications()
    {
        devices_handler handler(nullptr, folder("main") + QStringLiteral("/libhx.so"));
        DeviceTable table;
        setDeviceListRefresh([&] { table.refresh(handler); });
        std::atomic<bool> stop{false};
        std::atomic<int> sent{0};
        QThread* hammer = QThread::create([&] {
            while (!stop) {
                const bool ok = simControl(folder("main"), QStringLiteral("plug HW3 HX-M3")) == "ok"
                                && simControl(folder("main"), QStringLiteral("event 7 9")) == "ok"
                                && simControl(folder("main"), QStringLiteral("unplug HW3")) == "ok";
                if (ok)
                    sent += 19;  // five, nine, five
            }
        });
        hammer->start();
        int reads = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000 || (sent < 200 && clock.elapsed() < 60000)) {
            table.refresh(handler);
            const QMap<QString, DeviceInfo> entries = table.entries();
            QVERIFY(entries.size() == 2 || entries.size() == 3);
            const QMap<QString, QString> hardware{
                {"HX-M1", kFirst}, {"HX-M2", kSecond}, {"HX-M3", "HW3"}};
            for (auto it = entries.cbegin(); it != entries.cend(); ++it)
                QCOMPARE(it.value().hardwareId, hardware.value(it.key()));
            ++reads;
        }
        stop = true;
        hammer->wait();
        delete hammer;
        setDeviceListRefresh(nullptr);
        QVERIFY(sent >= 200);
        QVERIFY(reads > 100);
        QVERIFY(table.counts().value("HX-M1") >= reads);
    }
};

QTEST_GUILESS_MAIN(TestDeviceLibrary)
#include "test_device_library.moc"
