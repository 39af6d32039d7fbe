// The ratbag library as the client loads it (through the client's own
// binding), against the real ratbagd (its developer edition) on a private
// system bus with test mice shaped after the real drivers: each mouse
// describes itself as it is, every change lands in the profile it names with
// one commit and is read back, another program's change reaches the client,
// and what the client has no kind for is kept. One library instance lives
// for the whole process, as in the client; the cases run in order.

#include "device/device_table.h"
#include "device/devices_handler.h"
#include "tests/support/ratbagd_devel.h"
#include "tests/support/recording_page_events.h"
#include "tests/support/standin_ratbagd.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

constexpr int kContext = hxcontract::kContext;
const QString kResolution = QStringLiteral("org.freedesktop.ratbag1.Resolution");
const QString kProfile = QStringLiteral("org.freedesktop.ratbag1.Profile");
const QString kButton = QStringLiteral("org.freedesktop.ratbag1.Button");
const QString kLed = QStringLiteral("org.freedesktop.ratbag1.Led");

// An object path below the test mouse's: "resolution", 2, 1 is
// /org/freedesktop/ratbag1/resolution/testdeviceN/p2/r1.
QString object(const QString& device, const char* kind, int profile, int index = -1)
{
    const QString sysname = device.section(QLatin1Char('/'), -1);
    const char letter = kind[0] == 'r' ? 'r' : kind[0] == 'b' ? 'b' : 'l';
    QString path = QStringLiteral("/org/freedesktop/ratbag1/%1/%2/p%3")
                       .arg(QLatin1String(kind), sysname)
                       .arg(profile);
    if (index >= 0)
        path += QStringLiteral("/%1%2").arg(QLatin1Char(letter)).arg(index);
    return path;
}

// Reads a D-Bus struct of unsigned numbers, "(uu)" or "(uuu)".
QList<uint> numbers(const QVariant& value)
{
    QList<uint> out;
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginStructure();
    while (!arg.atEnd()) {
        uint u = 0;
        arg >> u;
        out << u;
    }
    arg.endStructure();
    return out;
}

// A button's Mapping "(uv)": its type and, for a number, its value.
QPair<uint, uint> mapping(const QVariant& value)
{
    const QDBusArgument arg = value.value<QDBusArgument>();
    uint type = 0;
    QDBusVariant payload;
    arg.beginStructure();
    arg >> type >> payload;
    arg.endStructure();
    return {type, payload.variant().toUInt()};
}

}  // namespace

class TestRatbagLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dataHome;  // where the host keeps what ratbagd cannot
    PrivateSystemBus m_bus;
    DevelRatbagd m_daemon;
    BusCallMonitor m_monitor;
    std::unique_ptr<devices_handler> m_handler;
    DeviceTable m_table;
    RecordingPageEvents m_events;
    QString m_id;      // the client's hardware id of the mouse loaded last
    QString m_device;  // its object path

    // Loads a test mouse and waits until the client lists it.
    bool load(const QString& name)
    {
        m_device = m_daemon.loadMouse(name);
        if (m_device.isEmpty())
            return false;
        const QString id = QStringLiteral("RATBAG\\") + m_device.section(QLatin1Char('/'), -1);
        const bool listed = QTest::qWaitFor([&] {
            const DeviceListBlock block = m_handler->listDevices();
            return block.count() == 1 && block.record(0).hardwareId == id;
        });
        m_id = id;
        return listed;
    }
    QJsonObject describe() { return QJsonDocument::fromJson(m_handler->describe(m_id)).object(); }
    QJsonObject profile(int index)
    {
        return describe()[QStringLiteral("profiles")].toArray()[index].toObject();
    }
    int apply(const char* change) { return m_handler->apply(m_id, QByteArray(change)); }
    int refusal()
    {
        uint8_t r = 0xff;
        const std::u16string hid = m_id.toStdU16String();
        m_handler->hxReadProp(hid.c_str(), u"", kContext, &r, 1, 0x21);
        return r;
    }
    std::vector<uint8_t> readProp(int prop, int size)
    {
        std::vector<uint8_t> bytes(size_t(size), 0);
        const std::u16string hid = m_id.toStdU16String();
        m_handler->hxReadProp(hid.c_str(), u"", kContext, bytes.data(), size, prop);
        return bytes;
    }
    int writeProp(int prop, std::vector<uint8_t> bytes)
    {
        const std::u16string hid = m_id.toStdU16String();
        return m_handler->hxWriteProp(hid.c_str(), u"", kContext, bytes.data(), int(bytes.size()),
                                      prop);
    }
    int writeMemory(int address, std::vector<uint8_t> bytes)
    {
        const std::u16string hid = m_id.toStdU16String();
        return m_handler->hxWrite(hid.c_str(), u"", kContext, bytes.data(), int(bytes.size()),
                                  address);
    }
    QVariant held(const char* kind, int profile, int index, const QString& interface,
                  const char* property)
    {
        return m_daemon.property(object(m_device, kind, profile, index), interface,
                                 QLatin1String(property));
    }
    bool changedReachesTheClient()
    {
        return QTest::qWaitFor(
            [&] { return m_events.events().contains(QStringLiteral("devicesChanged:3")); }, 1000);
    }

private slots:
    void initTestCase()
    {
        if (!DevelRatbagd::missing().isEmpty())
            QSKIP(qPrintable(DevelRatbagd::missing()));
        QVERIFY(m_dataHome.isValid());
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        QVERIFY(m_bus.start());
        QVERIFY2(m_daemon.start(), qPrintable(m_daemon.output()));
        QVERIFY(m_monitor.start());
        m_handler = std::make_unique<devices_handler>(nullptr, QStringLiteral(HX_RATBAG_LIBRARY));
        QVERIFY(m_handler->isLoaded());
        setDeviceListRefresh([this] { m_table.refresh(*m_handler); });
    }
    void cleanupTestCase()
    {
        setDeviceListRefresh(nullptr);
        m_handler.reset();
        m_monitor.stop();
        m_daemon.stop();
    }

    // Each shape describes itself as the daemon holds it: profiles with
    // their names, on or off, X and Y apart, the values a resolution takes,
    // every button (the 9th to the 11th too) with what it does even where
    // the client has no kind for it, and every LED.
    void eachMouseDescribesItself()
    {
        QVERIFY(load(QStringLiteral("xy_leds")));
        QJsonObject mouse = describe();
        QCOMPARE(mouse[QStringLiteral("picture")].toString(), QStringLiteral("generic"));
        QJsonArray profiles = mouse[QStringLiteral("profiles")].toArray();
        QCOMPARE(profiles.size(), 5);
        QJsonObject p0 = profiles[0].toObject();
        QCOMPARE(p0[QStringLiteral("name")].toString(), QStringLiteral("Game"));
        QVERIFY(p0[QStringLiteral("separateXY")].toBool());
        const QJsonObject stage0 = p0[QStringLiteral("stages")].toArray()[0].toObject();
        QCOMPARE(stage0[QStringLiteral("x")].toInt(), 800);
        QCOMPARE(stage0[QStringLiteral("y")].toInt(), 400);
        const QJsonArray dpis =
            p0[QStringLiteral("dpi")].toObject()[QStringLiteral("list")].toArray();
        QCOMPARE(dpis.first().toInt(), 100);
        QCOMPARE(dpis.last().toInt(), 8000);
        // libratbag's steps from a range: 50 below 1000, 100 to 2600, 200 to
        // 5000, then 500.
        QVERIFY(dpis.contains(850) && !dpis.contains(1650) && dpis.contains(2800)
                && !dpis.contains(2700) && dpis.contains(5500));
        QCOMPARE(p0[QStringLiteral("minStages")].toInt(), 5);  // API 1: no stage is switched off
        const QJsonArray buttons = p0[QStringLiteral("buttons")].toArray();
        QCOMPARE(buttons.size(), 9);
        QCOMPARE(buttons[5].toObject()[QStringLiteral("record")].toArray(),
                 QJsonArray({3, 3, 0, 0}));
        QCOMPARE(buttons[6].toObject()[QStringLiteral("record")].toArray(),
                 QJsonArray({6, 1, 0, 0}));
        QCOMPARE(buttons[8].toObject()[QStringLiteral("record")].toArray(),
                 QJsonArray({4, 254, 0, 0}));
        const QJsonObject made = buttons[7].toObject();
        QCOMPARE(made[QStringLiteral("record")].toArray(), QJsonArray({7, 0, 0, 0}));
        QCOMPARE(
            made[QStringLiteral("other")].toObject()[QStringLiteral("events")].toArray().size(), 5);
        const QJsonArray leds = p0[QStringLiteral("leds")].toArray();
        QCOMPARE(leds.size(), 2);
        QCOMPARE(leds[0].toObject()[QStringLiteral("mode")].toString(), QStringLiteral("on"));
        QCOMPARE(leds[0].toObject()[QStringLiteral("color")].toString(), QStringLiteral("#ff0000"));
        QCOMPARE(leds[1].toObject()[QStringLiteral("mode")].toString(),
                 QStringLiteral("breathing"));

        QVERIFY(load(QStringLiteral("eleven_buttons")));
        mouse = describe();
        profiles = mouse[QStringLiteral("profiles")].toArray();
        QCOMPARE(profiles.size(), 6);
        QCOMPARE(mouse[QStringLiteral("activeProfile")].toInt(), 5);
        QCOMPARE(profiles[2].toObject()[QStringLiteral("name")].toString(),
                 QStringLiteral("Shooter"));
        QCOMPARE(profiles[3].toObject()[QStringLiteral("enabled")].toBool(), false);
        QVERIFY(profiles[3].toObject()[QStringLiteral("canDisable")].toBool());
        const QJsonArray eleven = profiles[5].toObject()[QStringLiteral("buttons")].toArray();
        QCOMPARE(eleven.size(), 11);
        QCOMPARE(eleven[8].toObject()[QStringLiteral("record")].toArray(),
                 QJsonArray({1, 6, 0, 0}));
        QCOMPARE(eleven[9].toObject()[QStringLiteral("record")].toArray(),
                 QJsonArray({6, 17, 0, 0}));
        // 0.17 reads a key back as unknown: shown as what it is.
        QCOMPARE(eleven[10]
                     .toObject()[QStringLiteral("other")]
                     .toObject()[QStringLiteral("type")]
                     .toString(),
                 QStringLiteral("unknown"));

        QVERIFY(load(QStringLiteral("one_profile")));
        profiles = describe()[QStringLiteral("profiles")].toArray();
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles[0].toObject()[QStringLiteral("rates")].toArray(), QJsonArray({1000}));
        QCOMPARE(profiles[0].toObject()[QStringLiteral("buttons")].toArray().size(), 3);
    }

    // A DPI change of an X/Y mouse lands with one set and one commit, X and
    // Y apart; through the fixed map's block it lands as X and Y alike. A
    // value the mouse does not take is refused before anything is sent.
    void dpiChangesOfAnXYMouseLand()
    {
        QVERIFY(load(QStringLiteral("xy_leds")));
        m_monitor.reset();
        QCOMPARE(apply(R"({"profile":0,"stages":[{"index":2,"x":1600,"y":800}]})"), 0);
        QMap<QString, int> calls = m_monitor.calls();
        QCOMPARE(calls.value(QStringLiteral("Set:Resolution")), 1);
        QCOMPARE(calls.value(QStringLiteral("Commit")), 1);
        QCOMPARE(numbers(held("resolution", 0, 2, kResolution, "Resolution")),
                 QList<uint>({1600, 800}));

        m_monitor.reset();
        QVERIFY(apply(R"({"profile":0,"stages":[{"index":2,"x":1650,"y":800}]})") != 0);
        QCOMPARE(refusal(), 1);
        QVERIFY(m_monitor.calls().isEmpty());

        std::vector<uint8_t> dpi = readProp(0x10, 42);
        dpi[2 + 1 * 5] = 2000 & 0xff;
        dpi[3 + 1 * 5] = 2000 >> 8;
        QCOMPARE(writeProp(0x10, dpi), 0);
        QCOMPARE(numbers(held("resolution", 0, 1, kResolution, "Resolution")),
                 QList<uint>({2000, 2000}));
    }

    // Another program switches the profile, or changes a resolution, the
    // rate, a button or an LED: the client hears of it within a second and
    // the description shows it. A change the client then makes names the
    // profile it shows and lands there, not in the one now active.
    void anotherProgramsChangesReachTheClient()
    {
        QVERIFY(load(QStringLiteral("xy_leds")));
        const QStringList outside[] = {
            {QStringLiteral("profile"), QStringLiteral("active"), QStringLiteral("set"),
             QStringLiteral("2")},
            {QStringLiteral("profile"), QStringLiteral("2"), QStringLiteral("resolution"),
             QStringLiteral("0"), QStringLiteral("dpi"), QStringLiteral("set"),
             QStringLiteral("1200x600")},
            {QStringLiteral("profile"), QStringLiteral("2"), QStringLiteral("rate"),
             QStringLiteral("set"), QStringLiteral("500")},
            {QStringLiteral("profile"), QStringLiteral("2"), QStringLiteral("led"),
             QStringLiteral("0"), QStringLiteral("set"), QStringLiteral("mode"),
             QStringLiteral("cycle")},
            {QStringLiteral("profile"), QStringLiteral("2"), QStringLiteral("button"),
             QStringLiteral("3"), QStringLiteral("action"), QStringLiteral("set"),
             QStringLiteral("special"), QStringLiteral("doubleclick")},
        };
        for (const QStringList& command : outside) {
            m_events.clear();
            const QString what = command.join(QLatin1Char(' '));
            QVERIFY2(!m_daemon.ratbagctl(command).isNull(), qPrintable(what));
            QVERIFY2(changedReachesTheClient(), qPrintable(what));
        }
        const QJsonObject mouse = describe();
        QCOMPARE(mouse[QStringLiteral("activeProfile")].toInt(), 2);
        const QJsonObject p2 = mouse[QStringLiteral("profiles")].toArray()[2].toObject();
        QCOMPARE(p2[QStringLiteral("rate")].toInt(), 500);
        QCOMPARE(
            p2[QStringLiteral("leds")].toArray()[0].toObject()[QStringLiteral("mode")].toString(),
            QStringLiteral("cycle"));
        const QJsonObject stage = p2[QStringLiteral("stages")].toArray()[0].toObject();
        QCOMPARE(stage[QStringLiteral("x")].toInt(), 1200);
        QCOMPARE(stage[QStringLiteral("y")].toInt(), 600);
        QCOMPARE(p2[QStringLiteral("buttons")]
                     .toArray()[3]
                     .toObject()[QStringLiteral("record")]
                     .toArray(),
                 QJsonArray({6, 1, 0, 0}));

        // The page still shows profile 0: its edit lands in profile 0.
        m_events.clear();
        QCOMPARE(apply(R"({"profile":0,"rate":250})"), 0);
        QCOMPARE(held("profile", 0, -1, kProfile, "ReportRate").toUInt(), 250u);
        QCOMPARE(held("profile", 2, -1, kProfile, "ReportRate").toUInt(), 500u);
        // The client's own change is not told back to it as another's.
        QTest::qWait(300);
        QVERIFY(!m_events.events().contains(QStringLiteral("devicesChanged:3")));
    }

    // Buttons: every button reachable, every special, mouse buttons past the
    // fifth; a function the client has no kind for is kept while others
    // change; disabling a button on 0.17 is answered as done and reads as
    // disabled though the daemon says unknown.
    void everyButtonDoesWhatItSays()
    {
        QVERIFY(load(QStringLiteral("eleven_buttons")));
        m_monitor.reset();
        QCOMPARE(apply(R"({"profile":5,"buttons":[{"index":10,"record":[1,7,0,0]},)"
                       R"({"index":9,"record":[6,2,0,0]},{"index":4,"record":[0,0,0,0]}]})"),
                 0);
        QCOMPARE(m_monitor.calls().value(QStringLiteral("Commit")), 1);
        QCOMPARE(mapping(held("button", 5, 10, kButton, "Mapping")), (QPair<uint, uint>{1, 7}));
        QCOMPARE(mapping(held("button", 5, 9, kButton, "Mapping")),
                 (QPair<uint, uint>{2, (1u << 30) + 2}));
        QCOMPARE(mapping(held("button", 5, 4, kButton, "Mapping")).first, 1000u);
        const QJsonArray buttons = profile(5)[QStringLiteral("buttons")].toArray();
        QCOMPARE(buttons[4].toObject()[QStringLiteral("record")].toArray(),
                 QJsonArray({0, 0, 0, 0}));
        QCOMPARE(buttons[10].toObject()[QStringLiteral("record")].toArray(),
                 QJsonArray({1, 7, 0, 0}));

        // Profile 0's unknown button stays unknown when its neighbours change.
        QCOMPARE(apply(R"({"profile":0,"buttons":[{"index":9,"record":[3,4,0,0]}]})"), 0);
        QCOMPARE(mapping(held("button", 0, 10, kButton, "Mapping")).first, 1000u);
        QCOMPARE(profile(0)[QStringLiteral("buttons")]
                     .toArray()[10]
                     .toObject()[QStringLiteral("record")]
                     .toArray(),
                 QJsonArray({7, 0, 0, 0}));
        // A given mode is what ratbagd cannot do; the page is told so.
        QVERIFY(apply(R"({"profile":0,"buttons":[{"index":7,"record":[4,2,0,0]}]})") != 0);
        QCOMPARE(refusal(), 2);
    }

    // A macro a button plays, rewritten in one write: the button plays the
    // new one, with one commit, and still reads as that macro slot.
    void editingAMacroAButtonPlays()
    {
        QVERIFY(load(QStringLiteral("eleven_buttons")));
        // Slot 3: A down, a wait of 20 ms, A up.
        std::vector<uint8_t> slot = {0x4d, 3, 0, 1, 0x41, 0, 0, 2, 20, 0, 0, 0, 0x41, 0, 0};
        QCOMPARE(writeMemory(0x1000 + 3 * 0x400, slot), 0);
        QCOMPARE(apply(R"({"profile":5,"buttons":[{"index":8,"record":[5,3,2,0]}]})"), 0);
        slot[8] = 90;  // the wait becomes 90 ms
        m_monitor.reset();
        QCOMPARE(writeMemory(0x1000 + 3 * 0x400, slot), 0);
        QCOMPARE(m_monitor.calls().value(QStringLiteral("Commit")), 1);
        QCOMPARE(profile(5)[QStringLiteral("buttons")]
                     .toArray()[8]
                     .toObject()[QStringLiteral("record")]
                     .toArray(),
                 QJsonArray({5, 3, 2, 0}));
        const QDBusArgument held =
            this->held("button", 5, 8, kButton, "Mapping").value<QDBusArgument>();
        uint type = 0;
        QDBusVariant events;
        held.beginStructure();
        held >> type >> events;
        held.endStructure();
        QCOMPARE(type, 4u);
        const QDBusArgument list = events.variant().value<QDBusArgument>();
        QList<QPair<uint, uint>> got;
        list.beginArray();
        while (!list.atEnd()) {
            uint t = 0, v = 0;
            list.beginStructure();
            list >> t >> v;
            list.endStructure();
            got << qMakePair(t, v);
        }
        list.endArray();
        QCOMPARE(got,
                 (QList<QPair<uint, uint>>{{1, 30}, {3, 90}, {2, 30}, {1, 30}, {3, 90}, {2, 30}}));
    }

    // Each LED's mode, colour, brightness and duration: one commit.
    void lighting()
    {
        QVERIFY(load(QStringLiteral("xy_leds")));
        m_monitor.reset();
        QCOMPARE(apply(R"({"profile":1,"leds":[{"index":0,"mode":"breathing","color":"#00ff80",)"
                       R"("brightness":128,"duration":2000}]})"),
                 0);
        QMap<QString, int> calls = m_monitor.calls();
        QCOMPARE(calls.value(QStringLiteral("Commit")), 1);
        QCOMPARE(calls.value(QStringLiteral("Set:Mode")), 1);
        QCOMPARE(held("led", 1, 0, kLed, "Mode").toUInt(), 3u);
        QCOMPARE(numbers(held("led", 1, 0, kLed, "Color")), QList<uint>({0, 255, 128}));
        QCOMPARE(held("led", 1, 0, kLed, "Brightness").toUInt(), 128u);
        QCOMPARE(held("led", 1, 0, kLed, "EffectDuration").toUInt(), 2000u);
        QVERIFY(apply(R"({"profile":1,"leds":[{"index":0,"mode":"on","brightness":300}]})") != 0);
    }

    // Profiles: named, switched off and on where the mouse allows it; a
    // profile that is off cannot be made active; the whole of a mode's
    // settings (an import) lands in its profile with one commit.
    void profilesAndWholeModes()
    {
        QVERIFY(load(QStringLiteral("eleven_buttons")));
        QCOMPARE(apply(R"({"profile":1,"name":"Office"})"), 0);
        QCOMPARE(held("profile", 1, -1, kProfile, "Name").toString(), QStringLiteral("Office"));
        QVERIFY(apply(R"({"profile":3,"activate":true})") != 0);
        QCOMPARE(refusal(), 2);
        QCOMPARE(apply(R"({"profile":3,"enabled":true,"activate":true})"), 0);
        QCOMPARE(held("profile", 3, -1, kProfile, "IsActive").toBool(), true);
        QCOMPARE(apply(R"({"profile":4,"enabled":false})"), 0);
        QCOMPARE(held("profile", 4, -1, kProfile, "Enabled").toBool(), false);

        m_monitor.reset();
        QCOMPARE(apply(R"({"profile":0,"rate":500,"activeStage":2,)"
                       R"("stages":[{"index":0,"x":1000},{"index":1,"x":2000}],)"
                       R"("buttons":[{"index":5,"record":[1,4,0,0]}],)"
                       R"("leds":[{"index":1,"color":"#123456"}]})"),
                 0);
        QCOMPARE(m_monitor.calls().value(QStringLiteral("Commit")), 1);
        QCOMPARE(held("profile", 0, -1, kProfile, "ReportRate").toUInt(), 500u);
        QCOMPARE(held("resolution", 0, 1, kResolution, "Resolution").toUInt(), 2000u);
        QCOMPARE(held("resolution", 0, 2, kResolution, "IsActive").toBool(), true);
        QCOMPARE(mapping(held("button", 0, 5, kButton, "Mapping")), (QPair<uint, uint>{1, 4}));
        QCOMPARE(held("profile", 3, -1, kProfile, "IsActive").toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestRatbagLibrary)
#include "test_ratbag_library.moc"
