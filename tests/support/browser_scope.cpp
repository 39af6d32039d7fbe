#include "tests/support/browser_scope.h"

#include "browser/engine_settings.h"

BrowserScope::BrowserScope()
{
    installClientHandler(&m_handler);
    setEngineSettings(programEngineSettings());
    startEngine();
}

BrowserScope::~BrowserScope()
{
    installClientHandler(nullptr);
}
