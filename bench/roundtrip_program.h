#pragma once
// What the browser benchmarks measure in: the program's main window, shown
// as a user's would be (a hidden view is throttled), whose page is the
// round-trip page (bench/pages) from a private program folder, with the
// browser side of the program up. The engine's switches must be in place
// before the application object: call prepareBrowserBenchmark() first thing
// in main().

#include "commands/window/tesk.h"
#include "tests/support/browser_scope.h"
#include "tests/support/page_driver.h"
#include "tests/support/program_scope.h"

void prepareBrowserBenchmark();

// Waits until `expression` is true in the page, `timeoutMs` at most, with the
// main thread in its event loop all the while: a wait that sleeps between
// looks (as the tests' waitUntil does) holds every query back until it
// wakes, and the benchmark would measure its sleep.
bool waitInEventLoop(PageDriver& page, const QString& expression, int timeoutMs);

// A private program folder whose page is the round-trip page.
struct RoundTripFolder : ProgramScope
{
    RoundTripFolder();
};

class RoundTripProgram
{
public:
    // Returns once the page is loaded and its round-trip functions exist.
    RoundTripProgram();
    ~RoundTripProgram();

    RoundTripFolder program;  // first: the window loads its page
    BrowserScope browser;
    tesk window;
    PageDriver page;
};
