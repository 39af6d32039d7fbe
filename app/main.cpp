// Process entry: configure the browser engine, create the browser client and
// the application object, run the event loop, and shut down in order; a
// pending client update starts the updater only after everything else ended.

#include "app/built_in_update_source.h"
#include "app/cefapplication.h"
#include "base/logging.h"
#include "base/user_folders.h"
#include "browser/client_app.h"
#include "browser/client_handler.h"
#include "browser/command_line.h"
#include "browser/engine_settings.h"
#include "platform/desktop_session.h"
#include "update/update_cache.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// A start while the Updater installs: the user is told, briefly, why no
// window comes, and that one will.
void sayUpdateInProgress()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("tesk"),
                    QStringLiteral("tesk is being updated. It starts again by itself as soon as "
                                   "the update is installed."));
    QTimer::singleShot(5000, &box, &QMessageBox::accept);
    box.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    setProcessArguments(argc, argv);
    const auto clientApp = std::make_shared<ClientApp>();

    // Before anything reads or writes a file: where this copy writes (beside
    // itself, or in the user's folders for an installed copy), and the log.
    const ProgramFolders folders =
        settleProgramFolders(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    if (folders.base.isEmpty()) {
        // An installed copy keeps its settings and documents in the user's
        // data folder, never in the package's folder nor in a shared one.
        std::fprintf(stderr, "tesk: cannot start: there is no folder of this user's to keep "
                             "the settings in (HOME and XDG_DATA_HOME name none)\n");
        return 1;
    }
    EngineSettings settings = programEngineSettings();
    settings.logFile = folders.logFile;
    settings.cachePath = folders.engineCache;
    logging::setMinimumLevel(logging::levelFromName(
        QString::fromLocal8Bit(qgetenv("TESK_LOG_LEVEL")), logging::Level::Info));
    prepareEngineProcess(settings);
    // Hot keys, the key recorder and window placement speak X11: in a
    // Wayland session the program runs through XWayland, unless the user
    // asked for another platform.
    if (desktop_session::isWayland() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // Kept for the rest of the process.
    static std::unique_ptr<ClientHandler> clientHandler;
    clientHandler = std::make_unique<ClientHandler>();
    installClientHandler(clientHandler.get());

    int exitCode = 0;
    {
        cefApplication app(argc, argv);
        if (app.updateInProgress()) {
            if (!app.startedForAutostart())
                sayUpdateInProgress();
            return 0;
        }
        if (app.restartNeeded())
            return QProcess::startDetached(app.applicationFilePath(), app.arguments().mid(1)) ? 0
                                                                                              : 1;
        app.setUpdateSource(builtInUpdateSource());
        app.init();
        exitCode = app.exec();
    }
    // The engine shuts down with the application object; only then may a
    // downloaded client update replace the program's files.
    if (g_updatePending)
        launchUpdater();
    return exitCode;
}
