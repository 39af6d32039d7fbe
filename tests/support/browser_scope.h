#pragma once
// The browser side of the program for the life of a test or a benchmark: a
// client handler installed as the program's (and as the sink of the page
// events), and the engine started with the program's settings. The
// destructor uninstalls the handler.

#include "browser/client_handler.h"

class BrowserScope
{
public:
    BrowserScope();
    ~BrowserScope();
    BrowserScope(const BrowserScope&) = delete;
    BrowserScope& operator=(const BrowserScope&) = delete;

    ClientHandler& handler() { return m_handler; }

private:
    ClientHandler m_handler;
};
