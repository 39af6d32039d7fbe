// The device commands as the page sends them, through the real dispatcher on
// a fake host (no window, no browser engine), with the simulated library;
// the device events come back from the library's thread as page events.
// How events and answers travel to a real page is the page bridge's test.

#include "commands/command_registry.h"
#include "commands/device_commands.h"
#include "device/devices_handler.h"
#include "tests/support/address_checks.h"
#include "tests/support/client_process.h"
#include "tests/support/command_answer.h"
#include "tests/support/fake_command_host.h"
#include "tests/support/program_scope.h"
#include "tests/support/recording_page_events.h"
#include "tests/support/sim_control.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

const QString kFirst = QStringLiteral("HX\\VID_F0D1&PID_0001&MI_01\\0");
const QString kSecond = QStringLiteral("HX\\VID_F0D1&PID_0002&MI_01\\0");

// The configuration text: only the second mouse has a product entry, and it
// sits behind an element that merely looks like one.
const char kConfText[] =
    "<?xml version=\"1.0\"?>\n<root>\n"
    "\t<client language=\"en\" />\n"
    "\t<mouse deviceId=\"HX-M2\">\n"
    "\t\t<info name=\"other\" productName=\"wrong\" />\n"
    "\t\t<info name=\"\xe4\xba\xa7\xe5\x93\x81\xe4\xbf\xa1\xe6\x81\xaf\" productType=\"mouse\""
    " productName=\"Tesk M2\" productCN=\"\xe9\xbc\xa0\xe6\xa0\x87\" description=\"wireless\" "
    "device=\"m2\" />\n"
    "\t</mouse>\n</root>\n";

struct Case
{
    const char* request;  // the members after "funcname"
    bool ok;
    QString text;
};

}  // namespace

class TestDeviceCommands : public QObject
{
    Q_OBJECT
    ProgramScope m_program;
    FakeCommandHost m_host;
    RecordingPageEvents m_events;
    std::unique_ptr<devices_handler> m_handler;

    QString folder() const { return m_program.path(); }
    QString sim(const QString& command) { return simControl(folder(), command); }

    // Sends one request as the page does and takes its answer.
    CommandAnswer ask(const QString& request) { return awaitAnswer(sendRequest(m_host, request)); }
    CommandAnswer command(const char* funcname, const QString& members)
    {
        return ask(QStringLiteral("{\"funcname\":\"%1\"%2}").arg(QLatin1String(funcname), members));
    }
    void runCases(const QList<Case>& cases, const QString& hardwareId)
    {
        for (const Case& c : cases) {
            QString members = QString::fromUtf8(c.request);
            members.replace(
                QStringLiteral("$ID"),
                QString(hardwareId).replace(QStringLiteral("\\"), QStringLiteral("\\\\")));
            const QString request = QStringLiteral("{%1}").arg(members);
            const CommandAnswer a = ask(request);
            QVERIFY2(a.count > 0, qPrintable(request));
            QVERIFY2(a.ok == c.ok, qPrintable(request + QStringLiteral(" -> ") + a.text));
            QVERIFY2(a.text == c.text, qPrintable(request + QStringLiteral(" -> ") + a.text));
        }
    }
    // The first argument of each event `name` so far, as the page gets it.
    QVariantList events(const char* name)
    {
        QVariantList args;
        const QString prefix = QLatin1String(name) + QLatin1Char(':');
        for (const QString& e : m_events.events()) {
            if (!e.startsWith(prefix))
                continue;
            const QString first = e.mid(prefix.size()).section(QLatin1Char(','), 0, 0);
            bool number = false;
            const int n = first.toInt(&number);
            args << (number && QLatin1String(name) == QLatin1String("devicesChanged")
                         ? QVariant(n)
                         : QVariant(first));
        }
        return args;
    }
    bool waitForEvents(const char* name, int count)
    {
        return waitUntil([&] { return events(name).size() >= count; }, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_program.isValid());
        QVERIFY(installSimulatedLibrary(QStringLiteral(HX_LIBRARY), folder(),
                                        {simDevice(QStringLiteral("HX-M1"), kFirst),
                                         simDevice(QStringLiteral("HX-M2"), kSecond)}));
        m_handler =
            std::make_unique<devices_handler>(nullptr, folder() + QStringLiteral("/libhx.so"));
        QVERIFY(m_handler->isLoaded());
        m_program.setConfigurationText(QString::fromUtf8(kConfText));
    }
    void cleanupTestCase() { m_handler.reset(); }

    // First, while the notification counter is still at its start.
    void tenNotificationsReachThePageTwice()
    {
        QCOMPARE(sim(QStringLiteral("event 0x10003 10")), QStringLiteral("ok"));
        QVERIFY(waitForEvents("devicesChanged", 2));
        QTest::qWait(300);
        QCOMPARE(events("devicesChanged"), QVariantList({3, 3}));
    }

    void listCarriesRecordsAndProductEntries()
    {
        const CommandAnswer a = command("getDevicesList", QString());
        QVERIFY(a.ok);
        QVERIFY(a.text.startsWith(QStringLiteral("[{\""))
                && !a.text.contains(QStringLiteral("\": ")));
        const QJsonArray list = QJsonDocument::fromJson(a.text.toUtf8()).array();
        QCOMPARE(list.size(), 2);
        const QJsonObject first = list.at(0).toObject(), second = list.at(1).toObject();
        QCOMPARE(first.value("HardwareID").toString(), kFirst);
        QCOMPARE(first.value("DeviceID").toString(), QStringLiteral("HX-M1"));
        QCOMPARE(first.value("Version").toString(), QStringLiteral("2.0.1"));
        QCOMPARE(first.value("SN").toString(), QStringLiteral("SN-HX-M1"));
        QCOMPARE(first.value("MASK").toString(), QStringLiteral("01"));
        QCOMPARE(first.value("DevicePath").toString(), QStringLiteral("/dev/hidraw-HX-M1"));
        for (const char* key : {"productType", "productName", "productCN", "description", "device"})
            QCOMPARE(first.value(QLatin1String(key)), QJsonValue(QString()));
        QCOMPARE(first.size(), 11);
        QCOMPARE(second.value("productName").toString(), QStringLiteral("Tesk M2"));
        QCOMPARE(second.value("productCN").toString(),
                 QString::fromUtf8("\xe9\xbc\xa0\xe6\xa0\x87"));
        QCOMPARE(second.value("productType").toString(), QStringLiteral("mouse"));
        QCOMPARE(second.value("description").toString(), QStringLiteral("wireless"));
        QCOMPARE(second.value("device").toString(), QStringLiteral("m2"));
    }

    // The configuration is UTF-8 whatever its declaration says: declared
    // ISO-8859-1, the product entry (named in Chinese) is still found.
    void configurationDeclaredLatin1()
    {
        QString text = QString::fromUtf8(kConfText);
        text.replace(QStringLiteral("<?xml version=\"1.0\"?>"),
                     QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
        m_program.setConfigurationText(text);
        const QJsonArray list =
            QJsonDocument::fromJson(command("getDevicesList", QString()).text.toUtf8()).array();
        m_program.setConfigurationText(QString::fromUtf8(kConfText));
        QCOMPARE(list.at(1).toObject().value("productName").toString(), QStringLiteral("Tesk M2"));
        QCOMPARE(list.at(1).toObject().value("productCN").toString(),
                 QString::fromUtf8("\xe9\xbc\xa0\xe6\xa0\x87"));
    }

    void onlyTheFirstListedDeviceReportsData()
    {
        command("getDevicesList", QString());  // arms the first device's reports
        QCOMPARE(sim(QStringLiteral("data ") + kSecond + QStringLiteral(" 1111111111111111")),
                 QStringLiteral("ok 0"));
        QCOMPARE(sim(QStringLiteral("data ") + kFirst + QStringLiteral(" 0aff000000000000")),
                 QStringLiteral("ok 1"));
        QVERIFY(waitForEvents("onDeviceData", 1));
        QTest::qWait(200);
        QCOMPARE(events("onDeviceData"), QVariantList({QStringLiteral("0aff000000000000")}));
    }

    void commandsReadAndWriteTheMouse()
    {
        const QString bytes16 = QStringLiteral("0x00,").repeated(15) + QStringLiteral("0x00");
        runCases(
            {
                // properties: the firmware information is 1, 2, 0, ...
                {R"("funcname":"readDevicesProp","HardwareID":"$ID","DevicePath":"","PARAMSIZE":3,"PARAMID":1)",
                 true, "0x01,0x02,0x00"},
                {R"("funcname":"readDevicesProp","HardwareID":"$ID","DevicePath":"","PARAMSIZE":0,"PARAMID":1)",
                 true, ""},
                {R"("funcname":"writeDevicesProp","HardwareID":"$ID","DevicePath":"x","PARAMSIZE":1,"PARAMID":17,"PARAMDATA":"2")",
                 true, "writeDevicesProp success!"},
                {R"("funcname":"readDevicesProp","HardwareID":"$ID","DevicePath":"","PARAMSIZE":"1","PARAMID":"17")",
                 true, "0x02"},
                {R"("funcname":"writeDevicesProp","HardwareID":"$ID","DevicePath":"","PARAMSIZE":1,"PARAMID":17,"PARAMDATA":"9")",
                 false, "writeDevicesProp failed!"},
                {R"("funcname":"writeDevicesProp","HardwareID":"$ID","DevicePath":"","PARAMSIZE":1,"PARAMID":1,"PARAMDATA":"9")",
                 false, "writeDevicesProp failed!"},
                // memory
                {R"("funcname":"writeByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":3,"PARAMADDRESS":"1000","PARAMDATA":"0x01,,ff")",
                 true, "writeByAddr success!"},
                {R"("funcname":"writeByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":1,"PARAMADDRESS":"0x1003","PARAMDATA":"100")",
                 true, "writeByAddr success!"},
                {R"("funcname":"readByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":4,"PARAMADDRESS":"1000")",
                 true, "0x01,0x00,0xff,0x00"},
                {R"("funcname":"writeByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":3,"PARAMADDRESS":"1010","PARAMDATA":" 1, 2,3,77")",
                 true, "writeByAddr success!"},
                {R"("funcname":"readByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":3,"PARAMADDRESS":"1010")",
                 true, "0x01,0x02,0x03"},
                // an address the device refuses: the zero-filled buffer comes back
                {R"("funcname":"readByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":16,"PARAMADDRESS":"fff8")",
                 true, bytes16},
                {R"("funcname":"writeByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":16,"PARAMADDRESS":"fff8","PARAMDATA":"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1")",
                 false, "writeByAddr failed!"},
                {R"("funcname":"writeByAddr","HardwareID":"nobody","DevicePath":"","PARAMSIZE":1,"PARAMADDRESS":"0","PARAMDATA":"1")",
                 false, "writeByAddr failed!"},
                // notifications: the low 8 bits of type and data
                {R"("funcname":"notifyDevice","HardwareID":"$ID","NotifyType":258,"NotifyData":259)",
                 true, "notifyDevice success!"},
                {R"("funcname":"notifyDevice","HardwareID":"nobody","NotifyType":2,"NotifyData":0)",
                 false, "notifyDevice failed!"},
                // macros
                {R"("funcname":"isPropEmpty","HardwareID":"$ID","DevicePath":"","PARAMSIZE":16,"PARAMADDRESS":"1c00")",
                 true, "true"},
                {R"("funcname":"writeMacroByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":2,"PARAMADDRESS":"1c00","PARAMDATA":"5,6")",
                 true, "true"},
                {R"("funcname":"writeMacroByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":2,"PARAMADDRESS":"1c00","PARAMDATA":"7,8")",
                 true, "1c00"},
                {R"("funcname":"isPropEmpty","HardwareID":"$ID","DevicePath":"","PARAMSIZE":16,"PARAMADDRESS":"1c00")",
                 true, "false"},
                {R"("funcname":"cleanMacroByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":2,"PARAMADDRESS":"1c00")",
                 true, "cleanMacroByAddr success!"},
                {R"("funcname":"isPropEmpty","HardwareID":"$ID","DevicePath":"","PARAMSIZE":16,"PARAMADDRESS":"1c00")",
                 true, "true"},
                {R"("funcname":"cleanMacroByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":2,"PARAMADDRESS":"ffff")",
                 false, "cleanMacroByAddr failed!"},
            },
            kFirst);
        QCOMPARE(sim(QStringLiteral("last-notify ") + kFirst), QStringLiteral("ok 1 2 3"));
        QCOMPARE(sim(QStringLiteral("read ") + kFirst + QStringLiteral(" 0x1000 4")),
                 QStringLiteral("ok 01 00 ff 00"));
        QCOMPARE(sim(QStringLiteral("prop ") + kFirst + QStringLiteral(" 0x11 1")),
                 QStringLiteral("ok 02"));
    }

    // Sizes beyond the 2,048-byte buffer, negative sizes of writes and data
    // shorter than the size are refused before the device is touched; a read
    // of 0 bytes or fewer reads nothing ("", and an empty area is empty).
    void badSizesAreRefused()
    {
        const QString before = sim(QStringLiteral("read ") + kFirst + QStringLiteral(" 0x1000 8"));
        runCases(
            {
                {R"("funcname":"readByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":2049,"PARAMADDRESS":"0")",
                 false, "readByAddr bad size!"},
                {R"("funcname":"readDevicesProp","HardwareID":"$ID","DevicePath":"","PARAMSIZE":-1,"PARAMID":1)",
                 true, ""},
                {R"("funcname":"readByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":0,"PARAMADDRESS":"0")",
                 true, ""},
                {R"("funcname":"isPropEmpty","HardwareID":"$ID","DevicePath":"","PARAMSIZE":-5,"PARAMADDRESS":"0")",
                 true, "true"},
                {R"("funcname":"isPropEmpty","HardwareID":"$ID","DevicePath":"","PARAMSIZE":4096,"PARAMADDRESS":"0")",
                 false, "isPropEmpty bad size!"},
                {R"("funcname":"writeByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":3,"PARAMADDRESS":"1000","PARAMDATA":"9,9")",
                 false, "writeByAddr failed!"},
                {R"("funcname":"writeByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":-4,"PARAMADDRESS":"1000","PARAMDATA":"9,9")",
                 false, "writeByAddr failed!"},
                {R"("funcname":"writeDevicesProp","HardwareID":"$ID","DevicePath":"","PARAMSIZE":3000,"PARAMID":17,"PARAMDATA":"1")",
                 false, "writeDevicesProp failed!"},
                {R"("funcname":"writeMacroByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":4,"PARAMADDRESS":"1000","PARAMDATA":"1")",
                 false, "writeMacroByAddr failed!"},
                {R"("funcname":"cleanMacroByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":2049,"PARAMADDRESS":"1000")",
                 false, "cleanMacroByAddr failed!"},
            },
            kFirst);
        QCOMPARE(sim(QStringLiteral("read ") + kFirst + QStringLiteral(" 0x1000 8")), before);
    }

    // Addresses and sizes that run past the memory or wrap around are
    // refused, whatever a page sends.
    void addressesPastTheEndAreRefused()
    {
        const QString before = sim(QStringLiteral("read ") + kFirst + QStringLiteral(" 0xfff0 16"));
        QCOMPARE(callsPastTheEnd(*m_handler, kFirst, hxcontract::kContext), 0);
        QCOMPARE(sim(QStringLiteral("read ") + kFirst + QStringLiteral(" 0xfff0 16")), before);
    }

    void hotPlugChangesTheList()
    {
        // Ten notifications so far: the arrival is the 11th and reaches the page.
        QCOMPARE(sim(QStringLiteral("plug HW3 HX-M3")), QStringLiteral("ok"));
        QVERIFY(waitForEvents("devicesChanged", 3));
        QCOMPARE(events("devicesChanged").last().toInt(), 1);
        QCOMPARE(QJsonDocument::fromJson(command("getDevicesList", QString()).text.toUtf8())
                     .array()
                     .size(),
                 3);
        QCOMPARE(sim(QStringLiteral("unplug HW3")), QStringLiteral("ok"));
        QCOMPARE(QJsonDocument::fromJson(command("getDevicesList", QString()).text.toUtf8())
                     .array()
                     .size(),
                 2);
    }

    void unparsableConfigurationFailsTheList()
    {
        m_program.setConfigurationText(QStringLiteral("<root><client"));
        const CommandAnswer a = command("getDevicesList", QString());
        m_program.setConfigurationText(QString::fromUtf8(kConfText));
        QVERIFY(a.count > 0 && !a.ok);
        QCOMPARE(a.text, QStringLiteral("queryProfile load xml file failed!"));
    }

    // The demo mouse describes itself and takes a change through the same
    // road as any mouse: a stage's DPI lands in its fixed-map property; a
    // value it does not take, X apart from Y, a function it lacks and a text
    // that is no change are refused whole, each with its reason.
    void demoMouseDescribesItselfAndTakesChanges()
    {
        const QString id =
            QStringLiteral(R"(,"HardwareID":"%1","DevicePath":"")")
                .arg(QString(kFirst).replace(QLatin1String("\\"), QLatin1String("\\\\")));
        const CommandAnswer d = command("getDeviceDescription", id);
        QVERIFY2(d.ok, qPrintable(d.text));
        const QJsonObject mouse = QJsonDocument::fromJson(d.text.toUtf8()).object();
        QCOMPARE(mouse[QStringLiteral("picture")].toString(), QStringLiteral("demo"));
        const QJsonArray profiles = mouse[QStringLiteral("profiles")].toArray();
        QCOMPARE(profiles.size(), 5);
        const QJsonObject p0 = profiles[0].toObject();
        QCOMPARE(p0[QStringLiteral("buttons")].toArray().size(), 8);
        QCOMPARE(p0[QStringLiteral("stages")].toArray().size(), 8);
        QCOMPARE(p0[QStringLiteral("separateXY")].toBool(), false);

        const CommandAnswer changed = command(
            "changeDevice", id + R"(,"change":{"profile":0,"stages":[{"index":0,"x":1200}]})");
        QVERIFY2(changed.ok, qPrintable(changed.text));
        QCOMPARE(changed.text, QStringLiteral("changeDevice success!"));
        QCOMPARE(sim(QStringLiteral("prop ") + kFirst + QStringLiteral(" 0x10 4")),
                 QStringLiteral("ok 04 01 b0 04"));

        const struct
        {
            const char* change;
            int refusal;
        } refused[] = {
            {R"({"profile":0,"stages":[{"index":0,"x":1225}]})", 1},
            {R"({"profile":0,"stages":[{"index":0,"x":800,"y":400}]})", 2},
            {R"({"profile":0,"leds":[{"index":0,"mode":"on"}]})", 2},
            {R"({"profile":9,"rate":500})", 2},
            {R"({"profile":0,"rate":300})", 1},
            {R"({"profile":0,"buttons":[{"index":2,"record":[6,1,0,0]}]})", 2},
            {R"({"profile":3,"rate":500})", 8},  // a mode it does not hold now
            {R"({"profile":0,"unknown":1})", 1},
            {R"("not a change")", 1},
        };
        for (const auto& r : refused) {
            const CommandAnswer a =
                command("changeDevice", id + QStringLiteral(R"(,"change":%1)").arg(r.change));
            QVERIFY2(!a.ok && a.text == QStringLiteral("changeDevice failed!"), r.change);
            QVERIFY2(command("readDevicesProp", id + R"(,"PARAMSIZE":1,"PARAMID":33)").text
                         == QStringLiteral("0x%1").arg(r.refusal, 2, 16, QLatin1Char('0')),
                     r.change);
        }
        QCOMPARE(sim(QStringLiteral("prop ") + kFirst + QStringLiteral(" 0x10 4")),
                 QStringLiteral("ok 04 01 b0 04"));
    }

    // A mouse of another shape (tests/shapes/xy_leds.json): its description
    // is its own, a change lands in the profile it names (an inactive one
    // too: that mouse keeps each profile), a disabled profile cannot be made
    // active, and another program's change reaches the page as notification 3.
    void shapedMouseIsItsShape()
    {
        ProgramScope other;
        const QString hid = QStringLiteral("SHAPE\\1");
        QVERIFY(
            installSimulatedLibrary(QStringLiteral(HX_LIBRARY), other.path(),
                                    {simDevice(QStringLiteral("XY-1"), QStringLiteral("SHAPE\\1"))},
                                    QStringLiteral(TESK_SHAPES "/xy_leds.json")));
        devices_handler shaped(nullptr, other.path() + QStringLiteral("/libhx.so"));
        const QString id = QStringLiteral(R"(,"HardwareID":"SHAPE\\1","DevicePath":"")");
        auto describe = [&] {
            return QJsonDocument::fromJson(command("getDeviceDescription", id).text.toUtf8())
                .object();
        };
        QJsonObject mouse = describe();
        QCOMPARE(mouse[QStringLiteral("name")].toString(), QStringLiteral("XY-1"));
        QJsonArray profiles = mouse[QStringLiteral("profiles")].toArray();
        QCOMPARE(profiles.size(), 3);
        QCOMPARE(profiles[2].toObject()[QStringLiteral("enabled")].toBool(), false);
        QCOMPARE(profiles[0].toObject()[QStringLiteral("leds")].toArray().size(), 2);

        QVERIFY(command("changeDevice",
                        id + R"(,"change":{"profile":0,"stages":[{"index":0,"x":900,"y":500}]})")
                    .ok);
        QVERIFY(
            command(
                "changeDevice",
                id + R"(,"change":{"profile":1,"leds":[{"index":1,"mode":"cycle","duration":2000}]})")
                .ok);
        QVERIFY(!command("changeDevice", id + R"(,"change":{"profile":2,"activate":true})").ok);
        QVERIFY(!command("changeDevice",
                         id + R"(,"change":{"profile":0,"stages":[{"index":0,"x":850,"y":500}]})")
                     .ok);
        // A macro slot a button is to play must hold a macro.
        QVERIFY(
            !command("changeDevice",
                     id + R"(,"change":{"profile":0,"buttons":[{"index":0,"record":[5,3,1,0]}]})")
                 .ok);
        mouse = describe();
        profiles = mouse[QStringLiteral("profiles")].toArray();
        const QJsonObject stage0 =
            profiles[0].toObject()[QStringLiteral("stages")].toArray()[0].toObject();
        QCOMPARE(stage0[QStringLiteral("x")].toInt(), 900);
        QCOMPARE(stage0[QStringLiteral("y")].toInt(), 500);
        const QJsonObject led1 =
            profiles[1].toObject()[QStringLiteral("leds")].toArray()[1].toObject();
        QCOMPARE(led1[QStringLiteral("mode")].toString(), QStringLiteral("cycle"));
        QCOMPARE(led1[QStringLiteral("duration")].toInt(), 2000);
        QCOMPARE(profiles[0].toObject()[QStringLiteral("active")].toBool(), true);

        // Another program switches the profile.
        const int before = events("devicesChanged").size();
        QCOMPARE(simControl(other.path(),
                            QStringLiteral(R"(change SHAPE\1 {"profile":1,"activate":true})")),
                 QStringLiteral("ok"));
        QVERIFY(waitForEvents("devicesChanged", before + 1));
        QCOMPARE(events("devicesChanged").last().toInt(), 3);
        QCOMPARE(describe()[QStringLiteral("activeProfile")].toInt(), 1);
    }

    // Last: without the library every command gives its degraded answer.
    void missingLibraryGivesDegradedAnswers()
    {
        devices_handler missing(nullptr, folder() + QStringLiteral("/nowhere/libhx.so"));
        QCOMPARE(devices_handler::current(), &missing);
        runCases(
            {
                {R"("funcname":"getDevicesList")", true, "[]"},
                {R"("funcname":"readDevicesProp","HardwareID":"$ID","DevicePath":"","PARAMSIZE":2,"PARAMID":1)",
                 true, "0x00,0x00"},
                {R"("funcname":"readByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":3,"PARAMADDRESS":"0")",
                 true, "0x00,0x00,0x00"},
                {R"("funcname":"isPropEmpty","HardwareID":"$ID","DevicePath":"","PARAMSIZE":3,"PARAMADDRESS":"0")",
                 true, "true"},
                {R"("funcname":"writeMacroByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":1,"PARAMADDRESS":"0","PARAMDATA":"1")",
                 false, "writeMacroByAddr failed!"},
                {R"("funcname":"writeDevicesProp","HardwareID":"$ID","DevicePath":"","PARAMSIZE":1,"PARAMID":17,"PARAMDATA":"1")",
                 false, "writeDevicesProp failed!"},
                {R"("funcname":"writeByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":1,"PARAMADDRESS":"0","PARAMDATA":"1")",
                 false, "writeByAddr failed!"},
                {R"("funcname":"cleanMacroByAddr","HardwareID":"$ID","DevicePath":"","PARAMSIZE":1,"PARAMADDRESS":"0")",
                 false, "cleanMacroByAddr failed!"},
                {R"("funcname":"notifyDevice","HardwareID":"$ID","NotifyType":1,"NotifyData":1)",
                 false, "notifyDevice failed!"},
                {R"("funcname":"getDeviceDescription","HardwareID":"$ID")", false,
                 "getDeviceDescription failed!"},
                {R"("funcname":"changeDevice","HardwareID":"$ID","change":{"profile":0})", false,
                 "changeDevice failed!"},
            },
            kFirst);
    }
};

QTEST_MAIN(TestDeviceCommands)
#include "test_device_commands.moc"
