// The page-facing contract on real Qt WebEngine: cefQuery answers, the
// native query path up to the dispatcher, setMessageCallback and the six
// events, the window commands, and the rule that only pages from the
// program folder reach the native side.

#include "browser_fixture.h"

#include "browser/page_bridge.h"
#include "platform/desktop_hand_off.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "tests/support/recording_shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

#include "tests/support/webengine_test_main.h"

#include <algorithm>
#include <csignal>
#include <thread>

namespace {
bool writeTestFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every query text the main window received, with its callback.
struct Received
{
    QString name;
    CallbackPtr callback;
};
}  // namespace

// What the page sends to open an address.
const char kOpenRequest[] = "{\"funcname\":\"openUrl\",\"url\":\"https://example.com/\"}";

// Records what Qt itself hands to the desktop (QDesktopServices::openUrl).
class DesktopUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

class TestPageBridge : public QObject
{
    Q_OBJECT
    BrowserFixture f;
    QList<Received> received;

    QVariant js(const QString& script) { return f.driver.eval(script); }
    bool jsTrue(const QString& expression) { return f.driver.waitFor(expression); }
    int answerCount() { return js(QStringLiteral("answers.length")).toInt(); }
    Received* waitReceived(const QString& name)
    {
        for (int i = 0; i < 2; ++i) {
            waitUntil(
                [&] {
                    for (const auto& r : qAsConst(received))
                        if (r.name == name)
                            return true;
                    return false;
                },
                10000);
        }
        for (auto& r : received)
            if (r.name == name)
                return &r;
        return nullptr;
    }
    bool reloadPageAt(const QUrl& url)
    {
        received.clear();
        f.driver.expectLoad();
        f.page()->load(url);
        return f.driver.waitForLoad() && jsTrue(QStringLiteral("window.answers !== undefined"));
    }
    bool reloadPage()
    {
        received.clear();
        f.driver.expectLoad();
        f.page()->triggerAction(QWebEnginePage::Reload);
        return f.driver.waitForLoad() && jsTrue(QStringLiteral("window.answers !== undefined"));
    }

    // A real click, as the window system delivers one to the view, in the
    // element `selector` of the top page (20 px in from its corner, or its
    // middle when it is smaller).
    bool userClicks(const QString& selector)
    {
        const QVariantList at =
            js(QStringLiteral("(function () { var e = document.querySelector(%1); if (!e) "
                              "return null; var r = e.getBoundingClientRect(); return "
                              "[r.left + Math.min(r.width / 2, 20), r.top + Math.min(r.height "
                              "/ 2, 20)]; })()")
                   .arg(QString::fromUtf8(
                            QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact))
                            .mid(1)
                            .chopped(1)))
                .toList();
        QWidget* view = f.page()->view() ? f.page()->view()->focusProxy() : nullptr;
        if (at.size() != 2 || !view)
            return false;
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(at[0].toInt(), at[1].toInt()));
        return true;
    }
    // A button of the top page that runs `onClick` when pressed.
    void addButton(const QString& id, const QString& onClick)
    {
        js(QStringLiteral("var b = document.createElement('button'); b.id = '%1';"
                          " b.style.cssText = 'display:block;width:200px;height:50px';"
                          " b.onclick = function () { %2 }; document.body.prepend(b); true")
               .arg(id, onClick));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.setUp());
        connect(f.window->webView(), &TeskWebView::jsMessage, this,
                [this](const QString& name, const CallbackPtr& cb) {
                    received.append({name, cb});
                });
        // The early query of the first load may have come before we listened.
        QVERIFY(reloadPage());
    }
    void cleanupTestCase()
    {
        QVERIFY2(f.driver.consoleErrors.isEmpty(), qPrintable(f.driver.consoleErrors.join('\n')));
        received.clear();
        f.tearDown();
    }

    void queryMadeBeforeChannelIsUp()
    {
        QVERIFY(waitReceived(QStringLiteral(R"({"funcname":"test.early"})")));
    }

    void successAndFailureReachThePage()
    {
        js(QStringLiteral(R"(q('{"funcname":"test.ok"}'); q('{"funcname":"test.fail"}'))"));
        Received* ok = waitReceived(QStringLiteral(R"({"funcname":"test.ok"})"));
        Received* fail = waitReceived(QStringLiteral(R"({"funcname":"test.fail"})"));
        QVERIFY(ok && fail);
        const QString text = QStringLiteral("héllo ✓ 鼠标 \"quoted\"\n");
        ok->callback->Success(text);
        ok->callback->Success(QStringLiteral("second answer"));  // dropped
        fail->callback->Failure(0, QStringLiteral("échec"));
        QVERIFY(jsTrue(QStringLiteral("answers.length >= 2")));
        QTest::qWait(200);
        const QJsonArray answers =
            QJsonDocument::fromJson(
                js(QStringLiteral("JSON.stringify(answers)")).toString().toUtf8())
                .array();
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers[0].toObject().value("text").toString(), text);
        QCOMPARE(answers[0].toObject().value("ok").toBool(), true);
        QCOMPARE(answers[1].toObject().value("ok").toBool(), false);
        QCOMPARE(answers[1].toObject().value("code").toInt(), 0);
        QCOMPARE(answers[1].toObject().value("text").toString(), QStringLiteral("échec"));
        js(QStringLiteral("answers.length = 0"));
    }

    void persistentQueryTakesEveryAnswer()
    {
        js(QStringLiteral(R"(q('{"funcname":"test.stream"}', true))"));
        Received* r = waitReceived(QStringLiteral(R"({"funcname":"test.stream"})"));
        QVERIFY(r);
        r->callback->Success(QStringLiteral("1"));
        r->callback->Success(QStringLiteral("2"));
        QVERIFY(jsTrue(QStringLiteral("answers.length === 2")));
        js(QStringLiteral("answers.length = 0"));
    }

    void cancelledQueriesNeverAnswer()
    {
        // Cancelled by the page.
        js(QStringLiteral(R"(cefQueryCancel(q('{"funcname":"test.cancel"}')))"));
        // Cancelled by navigation.
        js(QStringLiteral(R"(q('{"funcname":"test.nav"}'))"));
        Received* nav = waitReceived(QStringLiteral(R"({"funcname":"test.nav"})"));
        QVERIFY(nav);
        CallbackPtr held = nav->callback;
        QVERIFY(reloadPage());
        QVERIFY(held->isCancelled());
        held->Success(QStringLiteral("too late"));
        QTest::qWait(300);
        QCOMPARE(answerCount(), 0);
        // Only the new page's own early query is still waiting.
        held.reset();
        received.clear();
        QCOMPARE(f.page()->bridge()->pendingCount(), 0);
    }

    // Answers may come from any thread, from a job that holds the query's
    // only reference and lets it go before the answer reaches the page.
    void answerFromAnotherThread()
    {
        js(QStringLiteral(R"(q('{"funcname":"test.thread"}'))"));
        Received* r = waitReceived(QStringLiteral(R"({"funcname":"test.thread"})"));
        QVERIFY(r);
        CallbackPtr cb = std::move(r->callback);
        std::thread([cb = std::move(cb)]() mutable {
            cb->Success(QStringLiteral("from a thread"));
            cb.reset();
        }).join();
        QVERIFY(
            jsTrue(QStringLiteral("answers.length === 1 && answers[0].text === 'from a thread'")));
        js(QStringLiteral("answers.length = 0"));
    }

    void setMessageCallbackRules()
    {
        QVERIFY(reloadPage());
        // Wrong calls store nothing and return undefined.
        QCOMPARE(
            js(QStringLiteral(
                   R"(String(setMessageCallback('onDeviceData')) + String(setMessageCallback('onDeviceData', 5)) + String(setMessageCallback(1, function(){})))"))
                .toString(),
            QStringLiteral("undefinedundefinedundefined"));
        // First set wins.
        js(QStringLiteral(R"(
            setMessageCallback('devicesChanged', record('devicesChanged', 'f'));
            setMessageCallback('devicesChanged', record('devicesChanged', 'g'));
            setMessageCallback('onDeviceData', record('onDeviceData', 'x'));
            setMessageCallback('navStateChanged', record('navStateChanged', 'x'));
            setMessageCallback('macroItem', record('macroItem', 'x'));
            setMessageCallback('onProcessChanged', record('onProcessChanged', 'x'));
            setMessageCallback('currentPropChanged', record('currentPropChanged', 'x'));
            setMessageCallback('custom', record('custom', 'x'));
        )"));
        g_clientHandler->devicesChanged(65535);
        g_clientHandler->navStateChanged(false, true);
        g_clientHandler->macroItem("1", "65", "65", "0");
        g_clientHandler->onProcessChanged("2", true);
        g_clientHandler->currentPropChanged(3, 4);
        QMetaObject::invokeMethod(f.page()->bridge(), [&] {
            f.page()->bridge()->sendEvent(QStringLiteral("custom"), {1});
        });
        std::thread([] { g_clientHandler->onDeviceData("0011223344556677"); }).join();

        QVERIFY(jsTrue(QStringLiteral("events.onDeviceData && events.currentPropChanged")));
        QTest::qWait(200);
        const QJsonObject events =
            QJsonDocument::fromJson(
                js(QStringLiteral("JSON.stringify(events)")).toString().toUtf8())
                .object();
        auto only = [&](const char* name) { return events.value(name).toArray(); };
        QCOMPARE(only("devicesChanged").size(), 1);
        QCOMPARE(only("devicesChanged")[0].toObject().value("tag").toString(), QStringLiteral("f"));
        QCOMPARE(only("devicesChanged")[0].toObject().value("self").toBool(), true);
        QCOMPARE(only("devicesChanged")[0].toObject().value("argc").toInt(), 1);
        QCOMPARE(only("devicesChanged")[0].toObject().value("args").toArray(), QJsonArray{65535});
        QCOMPARE(only("navStateChanged")[0].toObject().value("args").toArray(),
                 (QJsonArray{false, true}));
        QCOMPARE(only("macroItem")[0].toObject().value("args").toArray(),
                 (QJsonArray{"1", "65", "65", "0"}));
        QCOMPARE(only("onProcessChanged")[0].toObject().value("args").toArray(),
                 (QJsonArray{"2", true}));
        QCOMPARE(only("currentPropChanged")[0].toObject().value("args").toArray(),
                 (QJsonArray{3, 4}));
        QCOMPARE(only("onDeviceData")[0].toObject().value("args").toArray(),
                 QJsonArray{"0011223344556677"});
        QVERIFY(!events.contains("custom"));

        // A reload clears the table; the new page may set another function.
        QVERIFY(reloadPage());
        g_clientHandler->devicesChanged(1);
        QTest::qWait(300);
        QCOMPARE(js(QStringLiteral("Object.keys(events).length")).toInt(), 0);
        js(QStringLiteral("setMessageCallback('devicesChanged', record('devicesChanged', 'h'))"));
        g_clientHandler->devicesChanged(2);
        QVERIFY(jsTrue(
            QStringLiteral("events.devicesChanged && events.devicesChanged[0].tag === 'h'")));
    }

    // Events raised while a page loads, before its side of the channel
    // listens, wait for the page's bridge to say it is ready and then arrive
    // in order; a new page load starts a new wait. The readiness is held on
    // purpose, so the window before it is as long as the test needs.
    void eventsWaitForThePageBridge()
    {
        PageBridge* bridge = f.page()->bridge();
        const QUrl eventsPage =
            QUrl::fromLocalFile(f.folder() + QStringLiteral("/view/events.html"));
        const auto arrived = [&] {
            return QJsonDocument::fromJson(
                       js(QStringLiteral("JSON.stringify(window.arrived || [])"))
                           .toString()
                           .toUtf8())
                .array();
        };
        bridge->holdReadiness(true);
        auto restore = qScopeGuard([&] {
            bridge->holdReadiness(false);
            reloadPageAt(mainPageUrl());
        });
        f.driver.expectLoad();
        f.page()->load(eventsPage);
        QVERIFY(f.driver.waitForLoad());
        QVERIFY(waitUntil([&] { return bridge->readinessAnnounced(); }, 10000));
        const int loadEvents = bridge->waitingEventCount();
        QCOMPARE(loadEvents, 2);  // the load's start and end
        g_clientHandler->devicesChanged(7);
        // From another thread: it reaches the page's thread through its queue.
        std::thread([] { g_clientHandler->currentPropChanged(1, 2); }).join();
        QVERIFY(waitUntil([&] { return bridge->waitingEventCount() == 4; }, 5000));
        g_clientHandler->onDeviceData(QStringLiteral("00aa"));
        QCOMPARE(bridge->waitingEventCount(), 5);
        QCOMPARE(arrived().size(), 0);

        bridge->holdReadiness(false);
        QVERIFY(jsTrue(QStringLiteral("arrived.length >= 5")));
        QTest::qWait(100);
        const QJsonArray got = arrived();
        QStringList names;
        for (const QJsonValue& e : got)
            names << e.toArray().first().toString();
        // The load's own navigation states (its start and its end), then
        // what was raised, as raised.
        QCOMPARE(names, (QStringList{"navStateChanged", "navStateChanged", "devicesChanged",
                                     "currentPropChanged", "onDeviceData"}));
        QCOMPARE(got[2].toArray(), (QJsonArray{"devicesChanged", 7}));
        QCOMPARE(got[3].toArray(), (QJsonArray{"currentPropChanged", 1, 2}));
        QCOMPARE(got[4].toArray(), (QJsonArray{"onDeviceData", "00aa"}));
        QCOMPARE(bridge->waitingEventCount(), 0);

        // Waiting for a page that is then replaced: its events go with it.
        bridge->holdReadiness(true);
        f.driver.expectLoad();
        f.page()->load(eventsPage);
        QVERIFY(f.driver.waitForLoad());
        QVERIFY(waitUntil([&] { return bridge->readinessAnnounced(); }, 10000));
        g_clientHandler->devicesChanged(1);
        f.driver.expectLoad();
        f.page()->triggerAction(QWebEnginePage::Reload);
        QVERIFY(f.driver.waitForLoad());
        QVERIFY(waitUntil([&] { return bridge->readinessAnnounced(); }, 10000));
        g_clientHandler->devicesChanged(2);
        bridge->holdReadiness(false);
        QVERIFY(jsTrue(QStringLiteral("arrived.some(function (e) { return e[0] === "
                                      "'devicesChanged'; })")));
        QTest::qWait(100);
        QJsonArray devices;
        for (const QJsonValue& e : arrived())
            if (e.toArray().first() == QStringLiteral("devicesChanged"))
                devices.append(e.toArray().at(1));
        QCOMPARE(devices, QJsonArray{2});

        // A navigation within the page keeps events flowing.
        js(QStringLiteral("location.hash = 'inside'"));
        QVERIFY(jsTrue(QStringLiteral("location.hash === '#inside'")));
        QTest::qWait(200);
        g_clientHandler->devicesChanged(3);
        QVERIFY(jsTrue(QStringLiteral(
            "arrived.some(function (e) { return e[0] === 'devicesChanged' && e[1] === 3; })")));
        restore.dismiss();
        QVERIFY(reloadPageAt(mainPageUrl()));
    }

    // A sub-frame of the page shares the top frame's tables: the first of
    // them to set a name keeps it; its queries are answered in the frame.
    void subFrameGoesThroughTheTopFrame()
    {
        QVERIFY(reloadPage());
        js(QStringLiteral("toSub({test: 'callback'})"));
        QVERIFY(jsTrue(QStringLiteral("said('callbackSet').length === 1")));
        js(QStringLiteral("setMessageCallback('onDeviceData', record('onDeviceData', 'top'))"));
        g_clientHandler->onDeviceData(QStringLiteral("ff"));
        QVERIFY(jsTrue(
            QStringLiteral("said('event').length === 1 && said('event')[0].args[0] === 'ff' && "
                           "said('event')[0].self")));
        QVERIFY(!js(QStringLiteral("!!events.onDeviceData")).toBool());

        js(QStringLiteral(R"(toSub({test: 'query', request: '{"funcname":"test.sub"}'}))"));
        Received* r = waitReceived(QStringLiteral(R"({"funcname":"test.sub"})"));
        QVERIFY(r);
        r->callback->Success(QStringLiteral("to the frame"));
        QVERIFY(jsTrue(QStringLiteral("said('answer').length === 1 && "
                                      "said('answer')[0].text === 'to the frame'")));
    }

    // A document from outside the program folder, framed or opened by the
    // page, reaches nothing of the bridge: not the page's functions, not the
    // frames' relay (it cannot know the relay's secret), not files by
    // XMLHttpRequest; and neither can the page read files outside itself.
    void foreignDocumentsGetNoBridge_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("framed") << "var f = document.createElement('iframe'); f.src = URL;"
                                   " document.body.appendChild(f)";
        QTest::newRow("opened") << "window.open(URL)";
    }
    void foreignDocumentsGetNoBridge()
    {
        QFETCH(QString, how);
        QVERIFY(reloadPage());
        QTemporaryDir elsewhere;
        const QString secret = elsewhere.filePath(QStringLiteral("secret.txt"));
        QVERIFY(writeTestFile(secret, "the user's secret"));
        const QString attack = elsewhere.filePath(QStringLiteral("attack.html"));
        QVERIFY(writeTestFile(attack,
                              R"(<!DOCTYPE html><html><body><script>
  var results = [];
  function attempt(name, fn) {
    try { results.push(name + ':' + fn()); } catch (e) { results.push(name + ':blocked'); }
  }
  var host = window.opener || window.parent;
  attempt('typeof host.cefQuery', function () { return typeof host.cefQuery; });
  attempt('host.cefQuery', function () {
    host.cefQuery({request: '{"funcname":"test.stolen"}'}); return 'called'; });
  attempt('host bridge', function () { return typeof host.__teskBridge; });
  attempt('own cefQuery', function () { return typeof window.cefQuery; });
  ['guess', undefined, null, ''].forEach(function (secret) {
    host.postMessage({teskBridge: secret, op: 'query', id: 1,
                      request: '{"funcname":"test.stolen"}'}, '*');
  });
  attempt('xhr', function () {
    var x = new XMLHttpRequest();
    x.open('GET', ')" + QUrl::fromLocalFile(secret).toString().toUtf8()
                                  + R"(', false);
    x.send();
    return x.status + '/' + x.responseText.length;
  });
  host.postMessage({test: 'foreign', results: results}, '*');
</script></body></html>)"));
        received.clear();
        js(QStringLiteral("var URL = %1; %2")
               .arg(QString::fromUtf8(
                        QJsonDocument(QJsonArray{QUrl::fromLocalFile(attack).toString()})
                            .toJson(QJsonDocument::Compact)
                            .mid(1)
                            .chopped(1)),
                    how));
        QVERIFY(jsTrue(QStringLiteral("said('foreign').length === 1")));
        const QString results =
            js(QStringLiteral("said('foreign')[0].results.join(' ')")).toString();
        QCOMPARE(results, QStringLiteral("typeof host.cefQuery:blocked host.cefQuery:blocked "
                                         "host bridge:blocked own cefQuery:undefined xhr:blocked"));
        // The page itself reads no file outside its folder either.
        js(QStringLiteral("var x = new XMLHttpRequest(); window.xhrResult = 'pending';"
                          " try { x.open('GET', %1, false); x.send(); xhrResult = x.responseText; }"
                          " catch (e) { xhrResult = 'blocked'; }")
               .arg(QString::fromUtf8(
                   QJsonDocument(QJsonArray{QUrl::fromLocalFile(secret).toString()})
                       .toJson(QJsonDocument::Compact)
                       .mid(1)
                       .chopped(1))));
        QCOMPARE(js(QStringLiteral("xhrResult")).toString(), QStringLiteral("blocked"));
        QTest::qWait(300);
        for (const Received& r : qAsConst(received))
            QVERIFY2(!r.name.contains(QLatin1String("test.stolen")), qPrintable(r.name));
        for (BrowserPage* popup : g_clientHandler->popups())
            if (popup->view())
                popup->view()->close();
        // The engine says so in the console each time it blocks a file.
        f.driver.consoleErrors.erase(
            std::remove_if(
                f.driver.consoleErrors.begin(), f.driver.consoleErrors.end(),
                [](const QString& e) { return e.contains(QLatin1String("CORS policy")); }),
            f.driver.consoleErrors.end());
        QVERIFY(reloadPage());
    }

    void moveWindow_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("moves");
        QTest::newRow("four numbers") << "moveWindow:10,-5,900,650" << true;
        QTest::newRow("other separator") << "moveWindow,10,-5,900,650" << true;
        QTest::newRow("blanks and signs") << "moveWindow: 10, -5,+900, 650" << true;
        QTest::newRow("three") << "moveWindow:10,-5,900" << false;
        QTest::newRow("five") << "moveWindow:10,-5,900,650,1" << false;
        QTest::newRow("non-number") << "moveWindow:10,x,900,650" << false;
        QTest::newRow("out of range") << "moveWindow:10,-5,900,99999999999" << false;
    }
    void moveWindow()
    {
        QFETCH(QString, request);
        QFETCH(bool, moves);
        f.window->setGeometry(100, 100, 880, 600);
        QTRY_COMPARE(f.window->geometry(), QRect(100, 100, 880, 600));
        js(QStringLiteral("answers.length = 0; q(%1)")
               .arg(QString::fromUtf8(QJsonDocument(QJsonArray{request}).toJson())
                        .mid(1)
                        .chopped(2)));
        if (moves) {
            QVERIFY(jsTrue(
                QStringLiteral("answers.length === 1 && answers[0].ok && answers[0].text === ''")));
            QTRY_COMPARE(f.window->geometry(), QRect(110, 95, 900, 650));
        } else {
            QTest::qWait(300);
            QCOMPARE(answerCount(), 0);
            QCOMPARE(f.window->geometry(), QRect(100, 100, 880, 600));
        }
        QVERIFY(received.isEmpty() || !received.last().name.startsWith(request));
    }

    void moveWindowLaterInTheTextIsACommand()
    {
        received.clear();
        js(QStringLiteral(R"(q('{"funcname":"moveWindow:1,2,3,4"}'))"));
        QVERIFY(waitReceived(QStringLiteral(R"({"funcname":"moveWindow:1,2,3,4"})")));
    }

    void minimiseTwiceToggles()
    {
        js(QStringLiteral(R"(answers.length = 0; q('{"funcname":"minisizeWindow"}'))"));
        QTRY_VERIFY(f.window->windowState() & Qt::WindowMinimized);
        js(QStringLiteral(R"(q('{"funcname":"minisizeWindow"}'))"));
        QTRY_VERIFY(!(f.window->windowState() & Qt::WindowMinimized));
        QVERIFY(jsTrue(QStringLiteral("answers.length === 2")));
    }

    void maximiseThenRestore()
    {
        f.window->setGeometry(120, 80, 880, 600);
        QTRY_COMPARE(f.window->geometry(), QRect(120, 80, 880, 600));
        js(QStringLiteral(R"(answers.length = 0; q('{"funcname":"maxsizeWindow"}'))"));
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_COMPARE(f.window->geometry(), work);
        js(QStringLiteral(R"(q('{"funcname":"restoreWindow"}'))"));
        QTRY_COMPARE(f.window->geometry(), QRect(120, 80, 880, 600));
        // With a space it is a command for the dispatcher, not a window command.
        received.clear();
        js(QStringLiteral(R"(q('{"funcname": "maxsizeWindow"}'))"));
        QVERIFY(waitReceived(QStringLiteral(R"({"funcname": "maxsizeWindow"})")));
        QCOMPARE(f.window->geometry(), QRect(120, 80, 880, 600));
        QCOMPARE(answerCount(), 0);
    }

    void navigationCommandsAnswer()
    {
        js(QStringLiteral(
            R"(answers.length = 0; q('{"funcname":"goback"}'); q('{"funcname":"goforward"}'))"));
        QVERIFY(jsTrue(QStringLiteral("answers.length === 2")));
        QCOMPARE(js(QStringLiteral("answers.map(a => a.text).sort().join()")).toString(),
                 QStringLiteral("goback,goforward"));
        // Unknown names, wrong case and non-objects are never answered.
        js(QStringLiteral(
            R"(answers.length = 0; q('{"funcname":"GetDevicesList"}'); q('[1,2]'); q('"goback"'); q('{"x":1}'); q('not json'))"));
        QTest::qWait(400);
        QCOMPARE(answerCount(), 0);
    }

    // A profile command from the page, through the real dispatcher.
    void profileCommandFromThePage()
    {
        js(QStringLiteral("answers.length = 0; q(JSON.stringify({funcname: 'queryProfile', "
                          "filePath: 'view/xml/profile.xml', xpath: '//mode'}))"));
        QVERIFY(jsTrue(QStringLiteral("answers.length === 1")));
        QCOMPARE(js(QStringLiteral("answers[0].text")).toString(),
                 QStringLiteral("<mode index=\"0\" dpi=\"800\">鼠标</mode>\n"));
    }

    // A file dialog's modal loop does not hold the page's other queries:
    // they are carried out and answered while it is open, in the order they
    // were made, and the dialog's own answer comes when it closes, a cancel
    // too.
    void queriesGoOnWhileAFileDialogIsOpen()
    {
        // Looked at from inside the dialog's loop; closed when the page has
        // its answers (or after ten seconds, and the test fails).
        QString answeredMeanwhile;
        QElapsedTimer open;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (!open.isValid())
                open.start();
            if (js(QStringLiteral("answers.length")).toInt() < 20 && open.elapsed() < 10000)
                return;
            poll.stop();
            answeredMeanwhile =
                js(QStringLiteral("answers.map(function (a) { return a.text; }).join()"))
                    .toString();
            dialog->reject();
        });
        poll.start();
        js(QStringLiteral(
            R"(answers.length = 0; q('{"funcname":"openFileDialog"}');
               for (var i = 0; i < 20; ++i) q(i % 2 ? '{"funcname":"goforward"}' : '{"funcname":"goback"}');)"));
        QVERIFY(waitUntil([&] { return !poll.isActive(); }));
        QStringList expected;
        for (int i = 0; i < 10; ++i)
            expected << QStringLiteral("goback") << QStringLiteral("goforward");
        QCOMPARE(answeredMeanwhile, expected.join(QLatin1Char(',')));
        // The cancelled dialog answers last, so the page's wait for it ends.
        QVERIFY(waitUntil([&] { return answerCount() == 21; }));
        QCOMPARE(js(QStringLiteral("answers[20].request")).toString(),
                 QStringLiteral(R"({"funcname":"openFileDialog"})"));
        QCOMPARE(js(QStringLiteral("answers[20].ok")).toBool(), false);
        QCOMPARE(js(QStringLiteral("answers[20].text")).toString(), QStringLiteral("cancelled"));
    }

    // "loadurl" loads pages of the program folder only: a path that leads
    // out of it is ignored and the page stays.
    void loadurlStaysInTheProgramFolder()
    {
        QTemporaryDir outside(f.folder() + QStringLiteral("/../outside-XXXXXX"));
        QVERIFY(QFile::copy(QStringLiteral(TESK_TEST_PAGES "/foreign.html"),
                            outside.filePath(QStringLiteral("page.html"))));
        const QString escape = QStringLiteral("/../") + QFileInfo(outside.path()).fileName()
                               + QStringLiteral("/page.html");
        const QUrl before = f.page()->url();
        js(QStringLiteral("q(JSON.stringify({funcname: 'loadurl', url: '%1'}))").arg(escape));
        QTest::qWait(500);
        QCOMPARE(f.page()->url(), before);

        f.driver.expectLoad();
        js(QStringLiteral("q(JSON.stringify({funcname: 'loadurl', url: '/view/sub.html'}))"));
        QVERIFY(f.driver.waitForLoad());
        QVERIFY(f.page()->url().path().endsWith(QStringLiteral("/view/sub.html")));

        // A query and a fragment stay what they are, not part of the name.
        QVERIFY(reloadPageAt(mainPageUrl()));
        f.driver.expectLoad();
        js(QStringLiteral(
            "q(JSON.stringify({funcname: 'loadurl', url: '/view/index.html?x=1#part'}))"));
        QVERIFY(f.driver.waitForLoad());
        QVERIFY(f.page()->url().path().endsWith(QStringLiteral("/view/index.html")));
        QCOMPARE(f.page()->url().query(), QStringLiteral("x=1"));
        QCOMPARE(f.page()->url().fragment(), QStringLiteral("part"));
        QCOMPARE(js(QStringLiteral("location.hash")).toString(), QStringLiteral("#part"));
        QVERIFY(reloadPageAt(mainPageUrl()));
    }

    // A page from outside the program folder gets no bridge, and even a
    // hand-made channel client there is never dispatched.
    void foreignPageCannotDispatch()
    {
        QTemporaryDir elsewhere;
        QVERIFY(QFile::copy(QStringLiteral(TESK_TEST_PAGES "/foreign.html"),
                            elsewhere.filePath(QStringLiteral("foreign.html"))));
        received.clear();
        f.driver.expectLoad();
        f.page()->load(QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("foreign.html"))));
        QVERIFY(f.driver.waitForLoad());
        QCOMPARE(js(QStringLiteral("typeof cefQuery + typeof setMessageCallback")).toString(),
                 QStringLiteral("undefinedundefined"));
        QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QVERIFY(channelJs.open(QIODevice::ReadOnly));
        js(QString::fromUtf8(channelJs.readAll()) + QStringLiteral(R"(;
            new QWebChannel(qt.webChannelTransport, function (ch) {
                ch.objects.teskRouter.query(1, '{"funcname":"goback"}', false);
                window.tried = true;
            });)"));
        QVERIFY(jsTrue(QStringLiteral("window.tried === true")));
        QTest::qWait(300);
        QVERIFY(received.isEmpty());

        f.driver.expectLoad();
        f.page()->load(mainPageUrl());
        QVERIFY(f.driver.waitForLoad());
    }

    // Addresses the page leaves for: "spotify:" goes to the desktop only
    // when the user clicked its link in the main frame, never by a script
    // (its location, a click it makes, an image), nor from a frame; any
    // other unknown scheme goes nowhere (neither to the desktop nor to an
    // error page); and an aborted load (a hand-off, a refusal,
    // window.stop()) is no failure.
    void linksToOtherPrograms_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("userClicks");  // what the user then clicks, if anything
        QTest::addColumn<QString>("handedOff");   // what reached the desktop
        QTest::addColumn<bool>("failed");         // a real failure: the error page
        const QString link =
            QStringLiteral("var a = document.createElement('a'); a.id = 'link'; a.href = '%1';"
                           " a.textContent = 'link'; a.style.cssText = "
                           "'display:block;width:200px;height:50px'; document.body.prepend(a);");
        QTest::newRow("spotify by the user's click") << link.arg("spotify:track:1") << "#link"
                                                     << "spotify:track:1" << false;
        QTest::newRow("spotify by script") << "location.href = 'spotify:track:2'"
                                           << ""
                                           << "" << false;
        QTest::newRow("spotify by a script's click") << link.arg("spotify:track:3") + " a.click()"
                                                     << ""
                                                     << "" << false;
        QTest::newRow("spotify as an image")
            << "var i = document.createElement('img'); i.src = 'spotify:track:4';"
               " document.body.appendChild(i)"
            << ""
            << "" << false;
        QTest::newRow("spotify by the user's click in a frame")
            << "var f = document.createElement('iframe'); f.id = 'frame';"
               " f.style.cssText = 'display:block;width:300px;height:100px;border:0';"
               " f.srcdoc = '<body style=\"margin:0\"><a href=\"spotify:track:5\""
               " style=\"display:block;width:300px;height:100px\">x</a></body>';"
               " document.body.prepend(f)"
            << "#frame"
            << "" << false;
        QTest::newRow("steam by the user's click") << link.arg("steam://run/1") << "#link"
                                                   << "" << false;
        QTest::newRow("mailto by a click") << link.arg("mailto:x@example.com") + " a.click()"
                                           << ""
                                           << "" << false;
        QTest::newRow("window.stop") << "location.href = 'index.html?again'; window.stop()"
                                     << ""
                                     << "" << false;
        QTest::newRow("missing file") << "location.href = 'nothing-here.html'"
                                      << ""
                                      << "" << true;
        // A frame that fails shows the engine's error page in that frame; the
        // application around it stays.
        QTest::newRow("missing file in a frame")
            << "var f = document.createElement('iframe'); f.src = 'nothing-here.html';"
               " document.body.appendChild(f)"
            << ""
            << "" << false;
    }
    void linksToOtherPrograms()
    {
        QFETCH(QString, script);
        QFETCH(QString, userClicks);
        QFETCH(QString, handedOff);
        QFETCH(bool, failed);
        desktopHandOffLimit() = HandOffLimit();
        auto* shell = new RecordingShell;
        platform::setShell(shell);
        DesktopUrlRecorder desktop;
        for (const char* scheme : {"spotify", "steam", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "open");
        js(script);
        QTest::qWait(300);  // a frame's document loads
        if (!userClicks.isEmpty())
            QVERIFY(this->userClicks(userClicks));
        QTest::qWait(1500);
        for (const char* scheme : {"spotify", "steam", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        QStringList reached = shell->opened + desktop.opened;
        platform::setShell(nullptr);
        QCOMPARE(reached.join(QLatin1Char(' ')), handedOff);
        if (failed) {
            QVERIFY(jsTrue(
                QStringLiteral("document.body.innerText.indexOf('Failed to load URL') >= 0")));
        } else {
            // The application is still there, not an error page.
            QVERIFY(jsTrue(QStringLiteral("window.answers !== undefined")));
            QVERIFY(
                js(QStringLiteral("document.body.innerText.indexOf('Failed to load URL')")).toInt()
                < 0);
        }
        QVERIFY(reloadPageAt(mainPageUrl()));
    }

    // However fast the user clicks such links, one goes to the desktop in
    // any second.
    void handOffsWaitTheirTurn()
    {
        desktopHandOffLimit() = HandOffLimit();
        auto* shell = new RecordingShell;
        platform::setShell(shell);
        auto restore = qScopeGuard([] { platform::setShell(nullptr); });
        js(QStringLiteral(
            "['one', 'two', 'three'].forEach(function (n) { var a = document.createElement('a');"
            " a.id = n; a.href = 'spotify:track:' + n; a.textContent = n;"
            " a.style.cssText = 'display:block;width:200px;height:50px';"
            " document.body.appendChild(a); }); true"));
        QTest::qWait(300);  // laid out and painted
        QVERIFY(userClicks(QStringLiteral("#one")));
        QTest::qWait(300);
        QVERIFY(userClicks(QStringLiteral("#two")));
        QTest::qWait(1200);
        QVERIFY(userClicks(QStringLiteral("#three")));
        QVERIFY(waitUntil([&] { return shell->opened.size() >= 2; }, 5000));
        QTest::qWait(300);
        QCOMPARE(shell->opened, (QStringList{"spotify:track:one", "spotify:track:three"}));
        QVERIFY(reloadPageAt(mainPageUrl()));
    }

    // "openUrl" through the bridge: the page's main frame, right after the
    // user's click, opens an address; a script on its own, a query made
    // well after the click, or one a frame sends, does not, and the page is
    // told why.
    void openUrlFollowsTheUser_data()
    {
        QTest::addColumn<QString>("onClick");  // the button's handler; empty: no click
        QTest::addColumn<QString>("script");   // run without a click
        QTest::addColumn<bool>("opened");
        const QString open = QStringLiteral("q('") + kOpenRequest + QStringLiteral("');");
        QTest::newRow("the click's own query") << open << "" << true;
        QTest::newRow("a script, no click") << "" << open << false;
        QTest::newRow("a query well after the click")
            << "setTimeout(function () { " + open + " }, 3000);"
            << "" << false;
        QTest::newRow("a frame's query after the click")
            << QStringLiteral("toSub({test: 'query', request: '") + kOpenRequest
                   + QStringLiteral("'});")
            << "" << false;
    }
    void openUrlFollowsTheUser()
    {
        QFETCH(QString, onClick);
        QFETCH(QString, script);
        QFETCH(bool, opened);
        QVERIFY(reloadPage());
        desktopHandOffLimit() = HandOffLimit();
        auto* shell = new RecordingShell;
        platform::setShell(shell);
        auto restore = qScopeGuard([] { platform::setShell(nullptr); });
        js(QStringLiteral("answers.length = 0; fromFrames.length = 0; true"));
        QTest::qWait(kUserGestureMs + 200);  // no input of an earlier test counts
        if (!onClick.isEmpty()) {
            addButton(QStringLiteral("opener"), onClick);
            QTest::qWait(300);  // laid out and painted
            QVERIFY(userClicks(QStringLiteral("#opener")));
        } else {
            js(script);
        }
        Received* r = waitReceived(QLatin1String(kOpenRequest));
        QVERIFY(r);
        QCOMPARE(r->callback->userGesture(), opened);
        QVERIFY(jsTrue(QStringLiteral("answers.length + said('answer').length"
                                      " + said('failure').length === 1")));
        const QString answer =
            js(QStringLiteral("(answers[0] || said('answer')[0] || said('failure')[0]).text"))
                .toString();
        QCOMPARE(shell->opened, opened ? QStringList{"https://example.com/"} : QStringList());
        QCOMPARE(answer, opened ? QStringLiteral("open successed")
                                : QStringLiteral("openUrl refused: an address opens only right "
                                                 "after a click or a key press on the page"));
    }

    // The renderer ends (killed here): the start page comes back, even from
    // an all lower-case program folder; a page that keeps ending shows the
    // error page after three reloads within a minute instead of looping.
    void rendererEndReloadsTheStartPage()
    {
        QCOMPARE(f.folder(), f.folder().toLower());  // the usual case on Linux
        for (int end = 1; end <= 4; ++end) {
            const qint64 pid = f.page()->renderProcessPid();
            QVERIFY(pid > 0);
            f.driver.expectLoad();
            ::kill(pid_t(pid), SIGKILL);
            QVERIFY2(f.driver.waitForLoad(), qPrintable(QStringLiteral("end %1").arg(end)));
            if (end <= 3) {
                QVERIFY(jsTrue(QStringLiteral("window.answers !== undefined")));
                QCOMPARE(f.page()->url(), mainPageUrl());
            }
        }
        QVERIFY(
            jsTrue(QStringLiteral("document.body.innerText.indexOf('Failed to load URL') >= 0")));
    }
};

TESK_WEBENGINE_TEST_MAIN(TestPageBridge)
#include "test_page_bridge.moc"
