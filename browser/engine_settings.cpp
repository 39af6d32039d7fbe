#include "browser/engine_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

#include "browser/external_scheme_handler.h"
#include "browser/page_callbacks.h"

namespace {
EngineSettings g_settings;
bool g_started = false;
}  // namespace

EngineSettings programEngineSettings()
{
    EngineSettings s;
    s.cachePath = QDir::tempPath() + QStringLiteral("/Cache");
    return s;
}

const EngineSettings& engineSettings()
{
    return g_settings;
}

void setEngineSettings(const EngineSettings& settings)
{
    g_settings = settings;
}

void prepareEngineProcess(const EngineSettings& settings)
{
    setEngineSettings(settings);
    if (settings.noSandbox)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine's widgets share one GL context with the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The scheme handed to the desktop is known to the engine before it
    // starts (startEngine installs its handler).
    static bool registered = false;
    if (!registered) {
        registered = true;
        QWebEngineUrlScheme::registerScheme(QWebEngineUrlScheme(kHandedOffScheme));
    }
}

void startEngine()
{
    if (g_started)
        return;
    g_started = true;
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setCachePath(g_settings.cachePath);
    profile->setPersistentStoragePath(g_settings.cachePath);
    profile->setPersistentCookiesPolicy(g_settings.persistSessionCookies
                                            ? QWebEngineProfile::ForcePersistentCookies
                                            : QWebEngineProfile::AllowPersistentCookies);
    // "spotify:" is handed to the desktop; without a handler the engine
    // treats it as a scheme of the system and the page's load fails.
    profile->installUrlSchemeHandler(kHandedOffScheme, new ExternalSchemeHandler(profile));
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadItem* download) {
                         if (PageCallbacks* callbacks = pageCallbacks())
                             callbacks->OnBeforeDownload(download);
                         else
                             download->cancel();
                     });
}
