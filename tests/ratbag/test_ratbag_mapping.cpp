// The ratbag library's translations, without a bus: key codes both ways,
// macros and button records to ratbagd's mappings and back, DPI blocks to
// the writes they need, report rates, and what the page is told the mouse
// can do.

#include "platform/linux/x11_key_codes.h"
#include "ratbag/hx_mapping.h"
#include "ratbag/key_codes.h"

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
    p.dpiList = std::move(dpiList);
    p.reportRates = {125, 500, 1000};
    for (int i = 0; i < resolutions; ++i) {
        Resolution r;
        r.dpi = p.dpiList[size_t(i)];
        r.active = i == 0;
        p.resolutions.push_back(r);
    }
    return p;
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
        const ButtonMapping m = ratbagMapping(bytes, kAllTypes, host, &refusal);
        QCOMPARE(refusal, kRefusedNothing);
        QCOMPARE(m.type, type);
        QCOMPARE(m.value, value);
        QCOMPARE(m.macro, macro);
        // And the page reads the record it wrote.
        const auto back = hxButton(m, host);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(back.data()), 4), record);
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
    }
    void buttonsTheMouseCannotDo()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, refusal);
        Refusal got = kRefusedNothing;
        ratbagMapping(reinterpret_cast<const uint8_t*>(record.constData()), kAllTypes, HostMouse(),
                      &got);
        QCOMPARE(int(got), refusal);
        // A macro button on a mouse without macros.
        ratbagMapping(reinterpret_cast<const uint8_t*>("\x02\x01\x04\x00"), {kActionButton},
                      HostMouse(), &got);
        QCOMPARE(got, kRefusedNotAvailable);
    }

    // A DPI block becomes only the writes it asks for.
    void dpiPlans()
    {
        const std::vector<uint32_t> list = {400, 800, 1200, 1600, 2000, 3200};
        const Profile p = profileWith(4, list);  // 400 800 1200 1600, stage 0 active
        const auto read = block(4, 0, {400, 800, 1200, 1600});

        DpiPlan plan = planDpi(p, false, block(4, 2, {400, 3200, 1200, 1600}).data(), read.data());
        QCOMPARE(plan.refusal, kRefusedNothing);
        QCOMPARE(plan.dpis, (std::vector<std::pair<int, uint32_t>>{{1, 3200}}));
        QCOMPARE(plan.activate, 2);
        QVERIFY(plan.disabled.empty());

        // A value the mouse does not offer: refused before anything is sent.
        plan = planDpi(p, false, block(4, 0, {400, 850, 1200, 1600}).data(), read.data());
        QCOMPARE(plan.refusal, kRefusedValue);

        // Another program set stage 3 to 2000 since the page read it: the
        // page's stale 1600 is not put back.
        Profile changed = p;
        changed.resolutions[3].dpi = 2000;
        plan = planDpi(changed, false, block(4, 0, {800, 800, 1200, 1600}).data(), read.data());
        QCOMPARE(plan.dpis, (std::vector<std::pair<int, uint32_t>>{{0, 800}}));

        // Fewer stages: only where resolutions can be switched off.
        plan = planDpi(p, false, block(2, 0, {400, 800}).data(), read.data());
        QCOMPARE(plan.refusal, kRefusedNotAvailable);
        plan = planDpi(p, true, block(2, 0, {400, 800}).data(), read.data());
        QCOMPARE(plan.disabled, (std::vector<std::pair<int, bool>>{{2, true}, {3, true}}));
        // More stages than the mouse has.
        plan = planDpi(p, true, block(5, 0, {400, 800, 1200, 1600, 2000}).data(), read.data());
        QCOMPARE(plan.refusal, kRefusedNotAvailable);
    }

    void reportRatesAndCapabilities()
    {
        for (int code = 1; code <= 4; ++code)
            QCOMPARE(rateCode(rateHz(code)), code);
        QCOMPARE(rateCode(333), 0);
        QCOMPARE(rateHz(9), 0u);

        Device d;
        d.profiles.push_back(profileWith(5, {100, 150, 200, 250, 300}));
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
