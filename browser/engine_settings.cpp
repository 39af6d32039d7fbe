#include "browser/engine_settings.h"

#include "base/logging.h"
#include "base/user_folders.h"
#include "platform/engine_sandbox.h"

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
QWebEngineProfile* g_profile = nullptr;

// The variable the engine reads; set, it turns the sandbox off.
constexpr char kDisableSandbox[] = "QTWEBENGINE_DISABLE_SANDBOX";
}  // namespace

EngineSettings programEngineSettings()
{
    EngineSettings s;
    const EngineSandboxSupport support = engineSandboxSupport();
    s.noSandbox = !support.available;
    s.sandboxOffReason = support.reason;
    const QString cache = userBaseFolder("XDG_CACHE_HOME", ".cache");
    if (!cache.isEmpty())
        s.cachePath = cache + QStringLiteral("/tesk");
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
    if (settings.noSandbox) {
        // The engine reads the variable when it starts, and its renderers
        // inherit it.
        qputenv(kDisableSandbox, "1");
        LOG_WARNING(QStringLiteral("the web page's renderer runs without its sandbox: ")
                    + settings.sandboxOffReason);
    }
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

QWebEngineProfile* engineProfile()
{
    return g_profile ? g_profile : QWebEngineProfile::defaultProfile();
}

void startEngine()
{
    if (g_started)
        return;
    g_started = true;
    if (g_settings.cachePath.isEmpty()) {
        // A profile without a storage name keeps everything in memory; it
        // goes with the application, after the windows and their pages.
        g_profile = new QWebEngineProfile(QCoreApplication::instance());
    } else {
        g_profile = QWebEngineProfile::defaultProfile();
        g_profile->setCachePath(g_settings.cachePath);
        g_profile->setPersistentStoragePath(g_settings.cachePath);
        g_profile->setPersistentCookiesPolicy(g_settings.persistSessionCookies
                                                  ? QWebEngineProfile::ForcePersistentCookies
                                                  : QWebEngineProfile::AllowPersistentCookies);
    }
    // "spotify:" is handed to the desktop; without a handler the engine
    // treats it as a scheme of the system and the page's load fails.
    g_profile->installUrlSchemeHandler(kHandedOffScheme, new ExternalSchemeHandler(g_profile));
    QObject::connect(g_profile, &QWebEngineProfile::downloadRequested, g_profile,
                     [](QWebEngineDownloadItem* download) {
                         if (PageCallbacks* callbacks = pageCallbacks())
                             callbacks->OnBeforeDownload(download);
                         else
                             download->cancel();
                     });
}
