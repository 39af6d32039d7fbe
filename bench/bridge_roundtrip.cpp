// Page -> native -> page round trip of a trivial command ("goback") in the
// real main window, against a bare QWebChannel echo in the same process.
// Prints median and 99th percentile of N sequential queries and the ratio;
// both pages are in shown windows, and the two run in alternating rounds.
//
// usage: bench_bridge_roundtrip [N]    (needs an X display)

#include "bench/roundtrip_program.h"
#include "browser/browser_page.h"
#include "browser/tesk_web_view.h"
#include "commands/window/tesk.h"
#include "tests/support/client_process.h"
#include "tests/support/page_driver.h"
#include "tests/support/program_folder.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>

class Echo : public QObject
{
    Q_OBJECT
public slots:
    QString echo(const QString& text) { return text; }
};

namespace {

struct Figures
{
    double median = 0, p99 = 0;
};

// Runs `n` round trips in the page and adds their times to `t`.
void run(PageDriver& driver, int n, const QString& sender, std::vector<double>* t)
{
    driver.eval(QStringLiteral("runRoundTrips(%1, %2)").arg(n).arg(sender));
    waitInEventLoop(driver, QStringLiteral("window.times !== null"), 600000);
    const QVariantList times = driver.eval(QStringLiteral("times")).toList();
    for (const QVariant& v : times)
        t->push_back(v.toDouble());
}

Figures figures(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    Figures f;
    if (!t.empty()) {
        f.median = t[t.size() / 2];
        f.p99 = t[std::min(t.size() - 1, size_t(t.size() * 0.99))];
    }
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    prepareBrowserBenchmark();
    QApplication app(argc, argv);
    const int n = argc > 1 ? atoi(argv[1]) : 2000;

    RoundTripProgram setting;
    ProgramScope& program = setting.program;
    PageDriver& client = setting.page;

    // The bare channel: the same page, an echo object, no bridge.
    QWebChannel channel;
    Echo echo;
    // Shown in a window of its own beside the client's, as the client's page
    // is: a page without a shown view is throttled.
    QWebEngineView bareView;
    QWebEnginePage& barePage = *bareView.page();
    bareView.resize(400, 300);
    bareView.move(1200, 0);
    bareView.show();
    channel.registerObject(QStringLiteral("echo"), &echo);
    barePage.setWebChannel(&channel);
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelJs.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setSourceCode(
        QString::fromUtf8(channelJs.readAll())
        + QStringLiteral("\n(function connect() {"
                         " if (typeof qt === 'undefined') { setTimeout(connect, 1); return; }"
                         " new QWebChannel(qt.webChannelTransport, function (c) {"
                         " window.echoObject = c.objects.echo; }); })();"));
    script.setName(QStringLiteral("bare-channel"));
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    barePage.scripts().insert(script);
    PageDriver bare(&barePage);
    barePage.load(QUrl::fromLocalFile(program.file(QStringLiteral("view/index.html"))));
    bare.waitForLoad();
    if (!bare.waitFor(QStringLiteral("window.echoObject !== undefined"))) {
        std::printf(
            "bare channel did not connect: qt=%s\n",
            qPrintable(
                bare.eval(QStringLiteral("typeof qt + ' ' + typeof QWebChannel")).toString()));
        return 1;
    }
    const QString viaEcho = QStringLiteral("function (done) { echoObject.echo('x', done); }");

    // Warm both, then measure in alternating rounds of 100, so that the
    // machine's ups and downs fall on both alike.
    std::vector<double> warm, clientTimes, bareTimes;
    run(client, 200, QStringLiteral("viaCefQuery"), &warm);
    run(bare, 200, viaEcho, &warm);
    for (int done = 0; done < n; done += 100) {
        run(bare, std::min(100, n - done), viaEcho, &bareTimes);
        run(client, std::min(100, n - done), QStringLiteral("viaCefQuery"), &clientTimes);
    }
    const Figures b = figures(bareTimes);
    const Figures c = figures(clientTimes);
    std::fflush(stdout);
    std::printf("round trip of %d sequential queries (ms): cefQuery median %.3f p99 %.3f; "
                "bare channel median %.3f p99 %.3f; median ratio %.2f, p99 ratio %.2f\n",
                n, c.median, c.p99, b.median, b.p99, c.median / b.median, c.p99 / b.p99);
    std::fflush(stdout);
    return 0;
}

#include "bridge_roundtrip.moc"
