#include "tests/support/browser_scope.h"

#include "browser/engine_settings.h"

BrowserScope::BrowserScope()
{
    installClientHandler(&m_handler);
    // The settings are the ones the test's main prepared the engine with.
    startEngine();
}

BrowserScope::~BrowserScope()
{
    installClientHandler(nullptr);
}
