#include "bench/roundtrip_program.h"

#include "browser/browser_page.h"
#include "browser/tesk_web_view.h"
#include "tests/support/program_folder.h"

#include <QCoreApplication>
#include <QFile>

void prepareBrowserBenchmark()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
