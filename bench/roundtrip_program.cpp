#include "bench/roundtrip_program.h"

#include "browser/browser_page.h"
#include "browser/tesk_web_view.h"
#include "tests/support/program_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

void prepareBrowserBenchmark()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool waitInEventLoop(PageDriver& page, const QString& expression, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!page.eval(QStringLiteral("!!(") + expression + QLatin1Char(')'), 2000).toBool()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

RoundTripFolder::RoundTripFolder()
{
    copyFolder(QStringLiteral(TESK_BENCH_PAGES), file(QStringLiteral("view")));
    QFile::rename(file(QStringLiteral("view/roundtrip.html")),
                  file(QStringLiteral("view/index.html")));
}

RoundTripProgram::RoundTripProgram()
{
    window.show();
    page.setPage(window.webView()->page());
    page.waitForLoad();
    page.waitFor(QStringLiteral("typeof runRoundTrips === 'function'"));
}

RoundTripProgram::~RoundTripProgram()
{
    window.hide();
}
