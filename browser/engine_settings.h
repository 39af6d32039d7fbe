#pragma once
// How the browser engine is configured for this program: its renderers in
// their sandbox wherever the system lets them start there, a disk cache and
// cookie store in the user's own cache folder (or nothing on disk when the
// user has none), session cookies kept across restarts, a dark background
// before the page paints, and "web.log".

#include <QColor>
#include <QString>

class QWebEngineProfile;

struct EngineSettings
{
    // The renderers run without their sandbox, and why (one log line).
    bool noSandbox = false;
    QString sandboxOffReason;
    QString logFile = QStringLiteral("web.log");
    // The engine's cache and storage folder; empty: nothing is kept on disk.
    QString cachePath;
    bool persistSessionCookies = true;
    QColor backgroundColor = QColor::fromRgba(0xFF222529);
};

// The program's settings: the sandbox as this system allows it
// (platform/engine_sandbox.h; QTWEBENGINE_DISABLE_SANDBOX set in the
// environment turns it off as well), the user's cache folder
// ($XDG_CACHE_HOME/tesk, base/user_folders.h).
EngineSettings programEngineSettings();

// What must happen before the Qt application object exists: a sandbox that
// cannot start is turned off here, and the log says why.
void prepareEngineProcess(const EngineSettings& settings);

// Applies the settings to the engine's profile. Starting the engine is
// costly, so this runs once, when the first browser is about to be made,
// never in a copy that only hands over to a running one.
void startEngine();

// The profile every page of the program is made in: the engine's default
// one with the cache folder, or one that keeps nothing on disk.
QWebEngineProfile* engineProfile();

// The settings in force (set by the entry point).
const EngineSettings& engineSettings();
void setEngineSettings(const EngineSettings& settings);
