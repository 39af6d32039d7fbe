// The ratbag library's translations, without a bus: key codes both ways,
// macros and button records to ratbagd's mappings and back (the specials,
// and what the client has no kind for), DPI blocks to the change they ask
// for, report rates, what the page is told the mouse can do and is, and the
// host's store.

#include "platform/linux/x11_key_codes.h"
#include "ratbag/button_functions.h"
#include "ratbag/fixed_map.h"
#include "ratbag/host_mouse.h"
#include "ratbag/key_codes.h"
#include "ratbag/mouse_view.h"

#include <QDir>
#include <QScopeGuard>
#include <QtTest>

#include <X11/XF86keysym.h>
#include <linux/input-event-codes.h>

using namespace hxratbag;

namespace {

// A macro slot as the page writes it: "M", the item count, then items.
struct Item
{
    uint8_t kind, a, b;
};
HostMouse withMacro(int slot, const std::vector<Item>& items)
{
    HostMouse host;
    uint8_t* p = host.memory.data() + kMacroBase + slot * kMacroSlotSize;
    p[0] = kMacroMagic;
    p[1] = uint8_t(items.size() & 0xff);
    p[2] = uint8_t(items.size() >> 8);
    for (size_t i = 0; i < items.size(); ++i) {
        p[3 + i * 4] = items[i].kind;
        p[4 + i * 4] = items[i].a;
        p[5 + i * 4] = items[i].b;
    }
    return host;
}

Profile profileWith(int resolutions, std::vector<uint32_t> dpiList)
{
    Profile p;
    p.reportRates = {125, 500, 1000};
    for (int i = 0; i < resolutions; ++i) {
        Resolution r;
        r.x = r.y = dpiList[size_t(i)];
        r.active = i == 0;
        r.dpiList = dpiList;
        p.resolutions.push_back(r);
    }
    return p;
}

mouse::Record rec(uint8_t k, uint8_t a, uint8_t b = 0)
{
    return {k, a, b, 0};
}

std::array<uint8_t, kDpiBlockSize> block(int count, int active, std::vector<uint16_t> dpis)
{
    std::array<uint8_t, kDpiBlockSize> b{};
    b[0] = uint8_t(count);
    b[1] = uint8_t(active);
    for (size_t i = 0; i < dpis.size(); ++i) {
        b[2 + i * 5] = uint8_t(dpis[i] & 0xff);
        b[3 + i * 5] = uint8_t(dpis[i] >> 8);
    }
    return b;
}

const std::vector<uint32_t> kAllTypes = {kActionNone, kActionButton, kActionSpecial, kActionKey,
                                         kActionMacro};

}  // namespace

Q_DECLARE_METATYPE(std::vector<MacroEvent>)

class TestRatbagMapping : public QObject
{
    Q_OBJECT

private slots:
    // Every key the recorder names (any keysym, either NumLock state) has a
    // Linux key, which names the same key again.
    void everyRecordedKeyHasALinuxKey()
    {
        QList<unsigned long> keysyms;
        for (unsigned long k = 0x20; k < 0x10000; ++k)
            keysyms << k;
        for (unsigned long k = 0x1008FF00; k <= 0x1008FFFF; ++k)
            keysyms << k;
        int seen = 0;
        for (unsigned long keysym : keysyms) {
            for (bool numLock : {false, true}) {
                const VirtualKey vk = virtualKeyFromKeysym(keysym, numLock);
                if (!vk.code)
                    continue;
                ++seen;
                const int linux = linuxKeyFromVirtualKey(vk.code, vk.extended);
                QVERIFY2(linux, qPrintable(QStringLiteral("VK 0x%1 ext %2 (keysym 0x%3)")
                                               .arg(vk.code, 0, 16)
                                               .arg(vk.extended)
                                               .arg(keysym, 0, 16)));
                int back = 0;
                bool extended = false;
                QVERIFY(virtualKeyFromLinuxKey(linux, &back, &extended));
                QCOMPARE(linuxKeyFromVirtualKey(back, extended), linux);
            }
        }
        QVERIFY(seen > 150);
        // Left and right differ where Linux tells them apart.
        QCOMPARE(linuxKeyFromVirtualKey(0x0D, false), KEY_ENTER);
        QCOMPARE(linuxKeyFromVirtualKey(0x0D, true), KEY_KPENTER);
        QCOMPARE(linuxKeyFromVirtualKey(0xA3, true), KEY_RIGHTCTRL);
        QCOMPARE(linuxKeyFromVirtualKey(0x07, false), 0);  // no key has that code
    }

    // The HID usages a button's key function sends, both ways.
    void hidUsagesBothWays()
    {
        for (int usage = 0x04; usage <= 0x73; ++usage) {
            if (usage == 0x32)
                continue;  // the non-US '#' shares the backslash key
            const int linux = linuxKeyFromHidUsage(usage);
            QVERIFY2(linux, qPrintable(QString::number(usage, 16)));
            QCOMPARE(hidUsageFromLinuxKey(linux), usage);
        }
        QCOMPARE(linuxKeyFromHidUsage(0x04), KEY_A);
        QCOMPARE(linuxKeyFromHidUsage(0x27), KEY_0);
        QCOMPARE(linuxKeyFromHidUsage(0x00), 0);
        QCOMPARE(linuxKeyFromHidUsage(0xE0), 0);  // modifiers travel as bits
        for (int bit = 0; bit < 8; ++bit)
            QCOMPARE(modifierBitFromLinuxKey(linuxKeyFromModifierBit(bit)), bit);
    }

    void macrosToEvents_data()
    {
        QTest::addColumn<int>("repeat");
        QTest::addColumn<std::vector<MacroEvent>>("events");
        QTest::addColumn<int>("refusal");
        // A (down), waits of 0, 1 and 65535 ms, A (up)
        QTest::newRow("delays 0, 1, 65535") << 1
                                            << std::vector<MacroEvent>{{kMacroPress, KEY_A},
                                                                       {kMacroWait, 0},
                                                                       {kMacroWait, 1},
                                                                       {kMacroWait, 65535},
                                                                       {kMacroRelease, KEY_A}}
                                            << int(kRefusedNothing);
        QTest::newRow("played three times")
            << 3 << std::vector<MacroEvent>{{kMacroPress, KEY_A},   {kMacroWait, 0},
                                            {kMacroWait, 1},        {kMacroWait, 65535},
                                            {kMacroRelease, KEY_A}, {kMacroPress, KEY_A},
                                            {kMacroWait, 0},        {kMacroWait, 1},
                                            {kMacroWait, 65535},    {kMacroRelease, KEY_A},
                                            {kMacroPress, KEY_A},   {kMacroWait, 0},
                                            {kMacroWait, 1},        {kMacroWait, 65535},
                                            {kMacroRelease, KEY_A}}
            << int(kRefusedNothing);
        QTest::newRow("too long for the daemon")
            << 60 << std::vector<MacroEvent>{} << int(kRefusedMacroTooLong);
    }
    void macrosToEvents()
    {
        QFETCH(int, repeat);
        QFETCH(std::vector<MacroEvent>, events);
        QFETCH(int, refusal);
        const HostMouse host =
            withMacro(2, {{1, 0x41, 0}, {2, 0, 0}, {2, 1, 0}, {2, 0xff, 0xff}, {0, 0x41, 0}});
        Refusal got = kRefusedNothing;
        QCOMPARE(macroEventsFromSlot(host.macroSlot(2), repeat, &got), events);
        QCOMPARE(int(got), refusal);
    }

    // A key the mouse cannot send is refused, never dropped.
    void macroWithAKeyWithoutEquivalentIsRefused()
    {
        const HostMouse host = withMacro(0, {{1, 0x41, 0}, {1, 0x07, 0}, {0, 0x41, 0}});
        Refusal got = kRefusedNothing;
        QVERIFY(macroEventsFromSlot(host.macroSlot(0), 1, &got).empty());
        QCOMPARE(got, kRefusedKey);
    }

    // Button records to mappings and back again.
    void buttons_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<uint>("type");
        QTest::addColumn<uint>("value");
        QTest::addColumn<std::vector<MacroEvent>>("macro");
        auto r = [](uint8_t k, uint8_t a, uint8_t b) {
            const char bytes[4] = {char(k), char(a), char(b), 0};
            return QByteArray(bytes, 4);
        };
        QTest::newRow("disabled") << r(0, 0, 0) << uint(kActionNone) << 0u
                                  << std::vector<MacroEvent>{};
        QTest::newRow("back button")
            << r(1, 4, 0) << uint(kActionButton) << 4u << std::vector<MacroEvent>{};
        QTest::newRow("key") << r(2, 0, 0x04) << uint(kActionKey) << uint(KEY_A)
                             << std::vector<MacroEvent>{};
        QTest::newRow("ctrl+shift+key")
            << r(2, 0x03, 0x06) << uint(kActionMacro) << 0u
            << std::vector<MacroEvent>{
                   {kMacroPress, KEY_LEFTCTRL},    {kMacroPress, KEY_LEFTSHIFT},
                   {kMacroPress, KEY_C},           {kMacroRelease, KEY_C},
                   {kMacroRelease, KEY_LEFTSHIFT}, {kMacroRelease, KEY_LEFTCTRL}};
        QTest::newRow("dpi up") << r(3, 1, 0) << uint(kActionSpecial) << kSpecialResolutionUp
                                << std::vector<MacroEvent>{};
        QTest::newRow("dpi cycle") << r(3, 3, 0) << uint(kActionSpecial)
                                   << kSpecialResolutionCycleUp << std::vector<MacroEvent>{};
        QTest::newRow("next mode") << r(4, 0xff, 0) << uint(kActionSpecial)
                                   << kSpecialProfileCycleUp << std::vector<MacroEvent>{};
        QTest::newRow("previous mode") << r(4, 0xfe, 0) << uint(kActionSpecial)
                                       << kSpecialProfileCycleDown << std::vector<MacroEvent>{};
        QTest::newRow("dpi alternate") << r(3, 5, 0) << uint(kActionSpecial)
                                       << kSpecialResolutionAlternate << std::vector<MacroEvent>{};
        QTest::newRow("double-click")
            << r(6, 1, 0) << uint(kActionSpecial) << kSpecialBase + 1 << std::vector<MacroEvent>{};
        QTest::newRow("second mode") << r(6, 17, 0) << uint(kActionSpecial) << kSpecialBase + 17
                                     << std::vector<MacroEvent>{};
        QTest::newRow("mouse button 9")
            << r(1, 9, 0) << uint(kActionButton) << 9u << std::vector<MacroEvent>{};
        QTest::newRow("macro slot 5 twice")
            << r(5, 5, 2) << uint(kActionMacro) << 0u
            << std::vector<MacroEvent>{{kMacroPress, KEY_B},   {kMacroWait, 30},
                                       {kMacroRelease, KEY_B}, {kMacroPress, KEY_B},
                                       {kMacroWait, 30},       {kMacroRelease, KEY_B}};
    }
    void buttons()
    {
        QFETCH(QByteArray, record);
        QFETCH(uint, type);
        QFETCH(uint, value);
        QFETCH(std::vector<MacroEvent>, macro);
        const HostMouse host = withMacro(5, {{1, 0x42, 0}, {2, 30, 0}, {0, 0x42, 0}});
        Refusal refusal = kRefusedValue;
        const auto* bytes = reinterpret_cast<const uint8_t*>(record.constData());
        const mouse::Record wanted{bytes[0], bytes[1], bytes[2], bytes[3]};
        const ButtonMapping m = mappingFor(wanted, kAllTypes, host, &refusal);
        QCOMPARE(refusal, kRefusedNothing);
        QCOMPARE(m.type, type);
        QCOMPARE(m.value, value);
        QCOMPARE(m.macro, macro);
        // And the page reads the record it wrote.
        QCOMPARE(recordOf(m, nullptr, host), wanted);
    }

    void buttonsTheMouseCannotDo_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("refusal");
        QTest::newRow("a given mode")
            << QByteArray("\x04\x02\x00\x00", 4) << int(kRefusedNotAvailable);
        QTest::newRow("an empty slot") << QByteArray("\x05\x07\x01\x00", 4) << int(kRefusedValue);
        QTest::newRow("a key of no keyboard")
            << QByteArray("\x02\x00\xE9\x00", 4) << int(kRefusedKey);
        QTest::newRow("an unknown kind") << QByteArray("\x09\x00\x00\x00", 4) << int(kRefusedValue);
        QTest::newRow("a DPI action as a special")
            << QByteArray("\x06\x09\x00\x00", 4) << int(kRefusedValue);
        QTest::newRow("what the mouse has, set")
            << QByteArray("\x07\x00\x00\x00", 4) << int(kRefusedValue);
    }
    void buttonsTheMouseCannotDo()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, refusal);
        Refusal got = kRefusedNothing;
        const auto* b = reinterpret_cast<const uint8_t*>(record.constData());
        mappingFor({b[0], b[1], b[2], b[3]}, kAllTypes, HostMouse(), &got);
        QCOMPARE(int(got), refusal);
        // A macro button on a mouse without macros.
        mappingFor(rec(2, 1, 4), {kActionButton}, HostMouse(), &got);
        QCOMPARE(got, kRefusedNotAvailable);
    }

    // A DPI block becomes only the change it asks for.
    void dpiBlocks()
    {
        const std::vector<uint32_t> list = {400, 800, 1200, 1600, 2000, 3200};
        const Profile p = profileWith(4, list);  // 400 800 1200 1600, stage 0 active
        const auto read = block(4, 0, {400, 800, 1200, 1600});
        auto changeOf = [&](const Profile& profile, bool canDisable,
                            const std::array<uint8_t, kDpiBlockSize>& b, Refusal* refusal) {
            mouse::Change c;
            changeFromDpiBlock(profile, canDisable, b.data(), read.data(), &c, refusal);
            return c;
        };
        Refusal refusal = kRefusedNothing;
        mouse::Change c = changeOf(p, false, block(4, 2, {400, 3200, 1200, 1600}), &refusal);
        QCOMPARE(refusal, kRefusedNothing);
        QCOMPARE(c.stages.size(), size_t(1));
        QCOMPARE(c.stages[0].index, 1);
        QCOMPARE(*c.stages[0].x, 3200u);
        QCOMPARE(*c.activeStage, 2);
        QVERIFY(!c.stageCount);

        // Another program set stage 3 to 2000 since the page read it: the
        // page's stale 1600 is not put back.
        Profile changed = p;
        changed.resolutions[3].x = changed.resolutions[3].y = 2000;
        c = changeOf(changed, false, block(4, 0, {800, 800, 1200, 1600}), &refusal);
        QCOMPARE(c.stages.size(), size_t(1));
        QCOMPARE(c.stages[0].index, 0);

        // Fewer stages: only where resolutions can be switched off.
        changeOf(p, false, block(2, 0, {400, 800}), &refusal);
        QCOMPARE(refusal, kRefusedNotAvailable);
        c = changeOf(p, true, block(2, 0, {400, 800}), &refusal);
        QCOMPARE(refusal, kRefusedNothing);
        QCOMPARE(*c.stageCount, 2);
        // More stages than the mouse has.
        changeOf(p, true, block(5, 0, {400, 800, 1200, 1600, 2000}), &refusal);
        QCOMPARE(refusal, kRefusedNotAvailable);
    }

    // What the client has no kind for reads as what it is; a button the
    // client disabled reads as disabled though API 1 says unknown.
    void functionsTheClientHasNoKindFor()
    {
        const HostMouse host;
        mouse::OtherFunction other;
        QCOMPARE(recordOf({kActionUnknown, 0, {}}, nullptr, host, &other), rec(kKindOther, 0));
        QCOMPARE(QString::fromStdString(other.type), QStringLiteral("unknown"));
        ButtonMemory disabled;
        disabled.disabled = true;
        QCOMPARE(recordOf({kActionUnknown, 0, {}}, &disabled, host), rec(kKindDisabled, 0));
        const ButtonMapping elsewhere{
            kActionMacro, 0, {{kMacroPress, KEY_A}, {kMacroWait, 100}, {kMacroRelease, KEY_A}}};
        QCOMPARE(recordOf(elsewhere, nullptr, host, &other), rec(kKindOther, 0));
        QCOMPARE(QString::fromStdString(other.type), QStringLiteral("macro"));
        QCOMPARE(other.events.size(), size_t(3));
        QCOMPARE(other.events[0], (std::pair<std::string, uint32_t>{"press", 0x04}));
        QCOMPARE(other.events[1], (std::pair<std::string, uint32_t>{"wait", 100}));
        QCOMPARE(recordOf({kActionSpecial, kSpecialUnknown, {}}, nullptr, host),
                 rec(kKindOther, 0));
        // A slot the client rewrote is still the one the button plays.
        const HostMouse rewritten = withMacro(4, {{1, 0x43, 0}, {0, 0x43, 0}});
        ButtonMemory plays;
        plays.slot = 4;
        plays.repeat = 2;
        Refusal refusal = kRefusedNothing;
        const ButtonMapping twice = mappingFor(rec(5, 4, 2), kAllTypes, rewritten, &refusal);
        QCOMPARE(recordOf(twice, &plays, rewritten), rec(kKindMacro, 4, 2));
        // The kinds a button takes follow what the daemon offers it.
        QCOMPARE(kindsOffered({kActionButton, kActionSpecial, kActionMacro}),
                 (std::vector<uint8_t>{kKindDisabled, kKindMouse, kKindKey, kKindDpi, kKindMode,
                                       kKindMacro, kKindSpecial}));
        QCOMPARE(kindsOffered({kActionButton}), (std::vector<uint8_t>{kKindDisabled, kKindMouse}));
    }

    // The page's view of an X/Y mouse: X and Y apart, the values it takes,
    // the stage count fixed where no resolution can be switched off.
    void viewOfAnXYMouse()
    {
        Device d;
        Profile p = profileWith(3, {100, 200, 400, 800});
        p.name = QByteArrayLiteral("Gaming").toStdString();
        p.capabilities = {kProfileCanDisable};
        for (Resolution& r : p.resolutions) {
            r.separateXY = true;
            r.y = r.x * 2;
        }
        p.buttons.resize(11);
        p.buttons[9].mapping = {kActionSpecial, kSpecialBase + 17, {}};
        p.buttons[9].actionTypes = {kActionSpecial};
        p.leds.resize(2);
        p.leds[1].mode = 3;
        p.leds[1].modes = {0, 1, 2, 3};
        p.leds[1].color = {300, 0, 5};
        p.active = true;
        d.profiles = {p, p};
        d.profiles[1].active = false;
        d.profiles[1].enabled = false;
        const mouse::Device view = viewOf(d, HostMouse(), 1);
        QCOMPARE(view.profiles.size(), size_t(2));
        const mouse::Profile& v = view.profiles[0];
        QVERIFY(v.separateXY);
        QCOMPARE(v.stages[1].x, 200u);
        QCOMPARE(v.stages[1].y, 400u);
        QCOMPARE(v.minStages, 3);
        QCOMPARE(v.dpi.list, (std::vector<uint32_t>{100, 200, 400, 800}));
        QCOMPARE(v.buttons.size(), size_t(11));
        QCOMPARE(v.buttons[9].record, rec(kKindSpecial, 17));
        QCOMPARE(v.leds[1].color, (std::array<uint8_t, 3>{255, 0, 5}));
        QVERIFY(v.canDisable);
        QVERIFY(!view.profiles[1].enabled);
        QCOMPARE(QString::fromStdString(v.name), QStringLiteral("Gaming"));
    }

    // Where each mouse's record lives: the data folder given, else the
    // home's; never a folder others share when there is no home, and never
    // one record for two mice of a model.
    void hostStorePlaces()
    {
        const QByteArray data = qgetenv("XDG_DATA_HOME"), home = qgetenv("HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", data);
            qputenv("HOME", home);
        });
        qputenv("XDG_DATA_HOME", "/data/of/user");
        QCOMPARE(QString::fromStdString(hostStoreFolder()),
                 QStringLiteral("/data/of/user/tesk/ratbag"));
        qunsetenv("XDG_DATA_HOME");
        qputenv("HOME", "/home/user");
        QCOMPARE(QString::fromStdString(hostStoreFolder()),
                 QStringLiteral("/home/user/.local/share/tesk/ratbag"));
        for (const char* given : {"", "relative/home"}) {
            qputenv("HOME", given);
            const QString folder = QString::fromStdString(hostStoreFolder());
            QVERIFY2(!folder.startsWith(QDir::tempPath())
                         && !folder.startsWith(QLatin1String("/tmp"))
                         && (folder.isEmpty() || folder.startsWith(QLatin1Char('/'))),
                     qPrintable(folder));
        }
        QVERIFY(hostMouseFile("/s", "usb:046d:c08b:0", "usb-1-2")
                != hostMouseFile("/s", "usb:046d:c08b:0", "usb-1-3"));
        QCOMPARE(QString::fromStdString(hostMouseFile("", "usb:046d:c08b:0", "usb-1-2")),
                 QString());
    }

    // The host's store keeps the buttons' memory, reads a store of the
    // first version, and refuses a damaged one as a fresh mouse.
    void hostStore()
    {
        QTemporaryDir folder;
        const std::string file = folder.filePath(QStringLiteral("m.mouse")).toStdString();
        HostMouse mouse = withMacro(3, {{1, 0x41, 0}, {0, 0x41, 0}});
        mouse.modes[2].lift = 2;
        mouse.buttons[{5, 10}] = ButtonMemory{true, 0xff, 0};
        mouse.buttons[{0, 7}] = ButtonMemory{false, 3, 2};
        QVERIFY(saveHostMouse(file, mouse));
        const HostMouse back = loadHostMouse(file);
        QCOMPARE(back.memory, mouse.memory);
        QVERIFY(back.modes == mouse.modes);
        QVERIFY(back.buttons == mouse.buttons);
        // Cut short: a fresh mouse, never half of one.
        QFile cut(QString::fromStdString(file));
        QVERIFY(cut.open(QIODevice::ReadWrite));
        QVERIFY(cut.resize(cut.size() - 1));
        cut.close();
        QVERIFY(loadHostMouse(file).buttons.empty());
        QCOMPARE(loadHostMouse(file).memory, HostMouse().memory);
    }

    void reportRatesAndCapabilities()
    {
        for (int code = 1; code <= 4; ++code)
            QCOMPARE(rateCode(rateHz(code)), code);
        QCOMPARE(rateCode(333), 0);
        QCOMPARE(rateHz(9), 0u);

        Device d;
        d.profiles.push_back(profileWith(5, {100, 150, 200, 250, 300}));
        d.profiles[0].active = true;
        d.profiles.push_back(d.profiles[0]);
        d.profiles[0].buttons.resize(6);
        for (Button& b : d.profiles[0].buttons)
            b.actionTypes = {kActionNone, kActionButton, kActionSpecial};
        const auto caps = capabilities(d, false);
        QCOMPARE(int(caps[1]), 6);     // buttons
        QCOMPARE(int(caps[2]), 2);     // modes
        QCOMPARE(int(caps[3]), 0x80);  // report rates only: no macros, keys, stage count
        QCOMPARE(caps[4] | caps[5] << 8, 100);
        QCOMPARE(caps[6] | caps[7] << 8, 300);
        QCOMPARE(caps[8] | caps[9] << 8, 50);
        QCOMPARE(int(caps[10]), 0b1101);  // 125, 500, 1000 Hz
        QCOMPARE(int(caps[11]), 5);
        QCOMPARE(int(caps[12]), 5);
    }
};

QTEST_APPLESS_MAIN(TestRatbagMapping)
#include "test_ratbag_mapping.moc"
