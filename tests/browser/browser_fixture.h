#pragma once
// A real main window with its real web view, showing a test page from a
// temporary program folder, in the test's own process.

#include "browser/browser_page.h"
#include "browser/tesk_web_view.h"
#include "commands/window/tesk.h"
#include "tests/support/browser_scope.h"
#include "tests/support/client_process.h"
#include "tests/support/page_driver.h"
#include "tests/support/program_folder.h"
#include "tests/support/program_scope.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

// A program folder whose path is all lower case, as it usually is on Linux
// (the temporary folders' random names mix cases). Removed with the fixture.
inline QString lowerCaseProgramFolder()
{
    static int made = 0;
    return QDir::tempPath().toLower()
           + QStringLiteral("/tesk-fixture-%1-%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(++made);
}

struct BrowserFixture
{
    ~BrowserFixture() { QDir(program.path()).removeRecursively(); }

    ProgramScope program{lowerCaseProgramFolder()};
    std::unique_ptr<BrowserScope> browser;
    std::unique_ptr<tesk> window;
    PageDriver driver;

    QString folder() const { return program.path(); }

    bool setUp()
    {
        if (!copyFolder(QStringLiteral(TESK_TEST_PAGES), program.file(QStringLiteral("view"))))
            return false;
        browser = std::make_unique<BrowserScope>();
        window = std::make_unique<tesk>();
        window->move(100, 100);
        window->show();
        browser->handler().SetMainWindowHandle(window->winId());
        BrowserPage* page = window->webView()->page();
        if (!page)
            return false;
        driver.setPage(page);
        return driver.waitForLoad()
               && driver.waitFor(QStringLiteral("window.answers !== undefined"));
    }

    void tearDown()
    {
        window.reset();
        browser.reset();
    }

    BrowserPage* page() const { return window->webView()->page(); }
};
