#include "app/cefapplication.h"

#include "app/crash_reporting.h"
#include "app/instance_messages.h"
#include "base/client_configuration.h"
#include "base/globals.h"
#include "base/host_identity.h"
#include "base/logging.h"
#include "base/page_events.h"
#include "base/program_paths.h"
#include "base/user_folders.h"
#include "browser/client_handler.h"
#include "browser/engine_settings.h"
#include "browser/tesk_web_view.h"
#include "commands/window/tesk.h"
#include "device/device_library_choice.h"
#include "device/device_worker.h"
#include "device/devices_handler.h"
#include "platform/platform.h"
#include "platform/runtime_folder.h"
#include "platform/window_activation.h"
#include "update/package/client_install.h"
#include "update/update_check.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>

#include <cstdio>
#include <utility>

// The name this part's log lines carry.
constexpr char kLogSource[] = "cefapplication";

cefApplication::cefApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_runtimeFolder(privateRuntimeFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                           userBaseFolder("XDG_CACHE_HOME", ".cache")))
    , instanceName(instanceChannelPath(m_runtimeFolder.path))
{
    for (int i = 0; i < argc; ++i)
        if (qstrcmp(argv[i], "-autostart") == 0)
            autostart = true;
    // An update the Updater did not finish is finished or undone before
    // anything reads the folder, under the install lock. Undone, the files
    // are the old client's, which may not be the binary that is running: it
    // starts again. While the Updater installs, this start gives way (the
    // Updater starts the new client when it is done). The package manager
    // alone changes an installed copy's files.
    if (!installedCopy()) {
        InstallLock lock(applicationDirPath());
        if (!lock.acquire(0)) {
            LOG_WARNING_AS(kLogSource,
                           QStringLiteral("an update is being installed; this start gives way"));
            m_updateInProgress = true;
            return;
        }
        const InstallRecovery recovered = ClientInstall{applicationDirPath(), {}}.recover();
        if (recovered == InstallRecovery::RefusedJournal)
            LOG_WARNING_AS(kLogSource,
                           QStringLiteral("an update journal that this program did not write was "
                                          "set aside, not acted on"));
        if (recovered == InstallRecovery::RollbackFailed)
            LOG_WARNING_AS(
                kLogSource,
                QStringLiteral("an interrupted client update could not be undone yet "
                               "(is the disk full?); it is tried again at the next start"));
        if (recovered == InstallRecovery::RolledBack) {
            LOG_WARNING_AS(
                kLogSource,
                QStringLiteral("an interrupted client update was undone; starting again"));
            m_restartNeeded = true;
            return;
        }
    }
    // The desktop entry's name: a Wayland compositor or a task bar finds the
    // program's icon and name through it.
    setDesktopFileName(QStringLiteral("org.tesk.Tesk"));
    // The program lives on in the tray when its windows are closed or hidden.
    setQuitOnLastWindowClosed(false);
    // The configuration is the process's; the application object loads it.
    clientConfiguration().load(discoverHostIdentity());
    loadDeviceLibrary();
}

void cefApplication::loadDeviceLibrary()
{
    setDeviceListRefresh(nullptr);
    // The page's device commands still waiting use the binding that goes.
    DeviceWorker::instance().drain();
    delete m_devicesHandler;
    const DeviceLibraryChoice choice = currentDeviceLibraryChoice();
    if (!choice.refused.isEmpty())
        LOG_WARNING_AS(kLogSource, choice.refused + QStringLiteral(": ") + choice.fileName
                                       + QStringLiteral(" is loaded"));
    m_devicesHandler = new devices_handler(this, exeDir() + choice.fileName);
    if (!m_devicesHandler->isLoaded())
        LOG_WARNING_AS(kLogSource, QStringLiteral("the device library ") + choice.fileName
                                       + QStringLiteral(" cannot be loaded: no devices"));
    // A device notification rebuilds the table on the library's thread.
    setDeviceListRefresh([this] { refreshDeviceTable(); });
    refreshDeviceTable();
}

cefApplication::~cefApplication()
{
    probeSocket.close();
    // The check's dialog is a widget: it must go while the application
    // object is still whole, not among its children afterwards.
    delete m_updateCheck;
    m_updateCheck = nullptr;
    delete m_mainWindow;
    m_mainWindow = nullptr;
    DeviceWorker::instance().drain();
    delete m_devicesHandler;
    m_devicesHandler = nullptr;
    if (g_application == this)
        g_application = nullptr;
}

void cefApplication::init()
{
    // The entry point settles the folders first; a caller that did not gets
    // the executable's folder for both.
    if (g_exeDir.isEmpty())
        g_exeDir = applicationDirPath() + QLatin1Char('/');
    if (g_baseDir.isEmpty())
        g_baseDir = g_exeDir;

    QFile qss(QStringLiteral(":/qss/tesk"));
    setStyleSheet(qss.open(QIODevice::ReadOnly) ? QString::fromUtf8(qss.readAll()) : QString());

    installCrashHandler(programFolder());
    setReporter(QStringLiteral("CrashReporter"));

    g_application = this;

    connect(&probeSocket, &QLocalSocket::connected, this, &cefApplication::socketConnected);
    connect(&probeSocket, &QLocalSocket::errorOccurred, this, &cefApplication::socketError);
    connect(&probeSocket, &QLocalSocket::disconnected, this, &cefApplication::socketDisconnected);
    connect(&probeSocket, &QLocalSocket::readyRead, this, &cefApplication::socketReading);
    connect(&server, &QLocalServer::newConnection, this, &cefApplication::newInstanceConnected);

    if (instanceName.isEmpty())
        // As after a probe that found no copy: once the event loop runs.
        QMetaObject::invokeMethod(
            this, [this] { claimInstanceChannel(); }, Qt::QueuedConnection);
    else
        probeSocket.connectToServer(instanceName, QIODevice::ReadWrite);
}

// ---- devices and updates -------------------------------------------------

void cefApplication::refreshDeviceTable()
{
    if (!m_devicesHandler)
        return;
    deviceTable.refresh(*m_devicesHandler);
}

void cefApplication::setUpdateSource(const UpdateSource& source)
{
    m_updateSource = source;
    if (m_mainWindow)
        m_mainWindow->setUpdatesConfigured(source.configured());
}

void cefApplication::runUpdateCheck(bool interactive, std::function<void(const QString&)> answer)
{
    if (answer)
        m_waitingForUpdateCheck.append(answer);
    QString deviceId, firmwareVersion;
    const QMap<QString, DeviceInfo> devices = deviceTable.entries();
    if (!devices.isEmpty()) {
        deviceId = devices.first().deviceId;
        firmwareVersion = devices.first().version;
    }
    // A check whose dialog is still in its modal loop is not replaced: the
    // user is looking at it, and deleting it would pull the loop away.
    if (m_updateCheck && m_updateCheck->dialogRunning()) {
        answerUpdateCheck({UpdateCheckOutcome::Kind::DialogOpen, {}, {}});
        return;
    }
    delete m_updateCheck;
    m_updateCheck = new UpdateCheck(this, m_updateSource);
    connect(m_updateCheck, &UpdateCheck::closeApp, this, &cefApplication::on_closeApp);
    connect(m_updateCheck, &UpdateCheck::checkEnded, this, &cefApplication::answerUpdateCheck);
    if (m_mainWindow) {
        m_updateCheck->setAnchor(m_mainWindow);
        connect(m_updateCheck, &UpdateCheck::pagePackageInstalled, m_mainWindow,
                &tesk::reload_currentPage);
    }
    ClientConfiguration& conf = clientConfiguration();
    if (!conf.contains(QStringLiteral("version")))
        conf.insertValue(QStringLiteral("version"), QString());
    m_updateCheck->checkForUpdate(deviceId, firmwareVersion, conf.value(QStringLiteral("version")),
                                  interactive);
}

void cefApplication::answerUpdateCheck(const UpdateCheckOutcome& outcome)
{
    const QString pageAnswer = outcome.pageAnswer();
    const auto waiting = std::exchange(m_waitingForUpdateCheck, {});
    for (const auto& answer : waiting)
        answer(pageAnswer);
}

// ---- single instance: the new copy ----------------------------------------

void cefApplication::socketConnected()
{
    connected = true;
    probeSocket.write(QByteArrayLiteral("CMD:show;"));
}

void cefApplication::socketError(QLocalSocket::LocalSocketError)
{
    if (connected) {
        quitOnce();
        return;
    }
    probeSocket.close();
    claimInstanceChannel();
}

void cefApplication::claimInstanceChannel()
{
    // Two copies starting at the same moment must not both win: the claim is
    // made under a lock file, and whether a copy answers is asked again there.
    if (instanceName.isEmpty()) {
        // No folder only this user may enter: a channel anywhere else could
        // be reached, or taken first, by another user. This copy runs on
        // its own, and a second start would too.
        LOG_WARNING_AS(kLogSource,
                       m_runtimeFolder.note
                           + QStringLiteral(": single-instance is off, another "
                                            "start of the program runs beside this one"));
        return becomeRunningCopy();
    }
    if (!m_runtimeFolder.note.isEmpty())
        LOG_WARNING_AS(kLogSource, m_runtimeFolder.note);
    QLockFile lock(instanceName + QStringLiteral(".lock"));
    if (!lock.tryLock(5000))
        return failToStart(QStringLiteral("cannot lock %1.lock").arg(instanceName));
    QLocalSocket check;
    check.connectToServer(instanceName);
    if (check.waitForConnected(2000)) {
        // A copy has just started listening: hand over to it here.
        lock.unlock();
        handOverThrough(check);
        return;
    }
    // A copy that crashed leaves its socket file behind: only when nobody
    // answers on it (refused) may it go.
    if (check.error() == QLocalSocket::ConnectionRefusedError)
        QLocalServer::removeServer(instanceName);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(instanceName))
        return failToStart(server.errorString());
    lock.unlock();
    becomeRunningCopy();
}

void cefApplication::handOverThrough(QLocalSocket& socket)
{
    connected = true;
    socket.write(QByteArrayLiteral("CMD:show;"));
    socket.flush();
    QString reply;
    quint64 pid = 0;
    QElapsedTimer waited;
    waited.start();
    while (!parseInstanceReply(reply, &pid) && waited.elapsed() < 5000
           && socket.state() == QLocalSocket::ConnectedState) {
        if (socket.waitForReadyRead(int(5000 - waited.elapsed())))
            reply += QString::fromUtf8(socket.readAll());
    }
    activateRunningCopy(pid);
    quitOnce();
}

void cefApplication::activateRunningCopy(quint64 pid)
{
    if (pid == 0)
        return;
    static const QRegularExpression title(QStringLiteral("^tesk(\\s*\\(\\d+\\))?$"));
    platform::windowActivation().activateProcessWindow(qint64(pid), title);
}

void cefApplication::failToStart(const QString& reason)
{
    // Never an invisible process: say why, and end.
    const QString line =
        QStringLiteral("tesk: cannot start: the single-instance channel %1 failed: %2")
            .arg(instanceName, reason);
    std::fprintf(stderr, "%s\n", qPrintable(line));
    LOG_WARNING_AS(kLogSource, line);
    g_quitRequested = true;
    // Queued: the event loop may not run yet, and must end as soon as it does.
    QMetaObject::invokeMethod(
        this, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

void cefApplication::socketDisconnected()
{
    if (connected)
        quitOnce();
}

void cefApplication::socketReading()
{
    if (probeSocket.state() != QLocalSocket::ConnectedState)
        return;
    replyBuffer += QString::fromUtf8(probeSocket.readAll());
    quint64 pid = 0;
    if (!parseInstanceReply(replyBuffer, &pid))
        return;
    activateRunningCopy(pid);
    quitOnce();
}

// ---- single instance: the running copy ------------------------------------

void cefApplication::becomeRunningCopy()
{
    createMainWindow();
}

void cefApplication::createMainWindow()
{
    startEngine();
    m_mainWindow = new tesk();
    m_mainWindow->setUpdatesConfigured(m_updateSource.configured());
    connect(m_mainWindow, &tesk::updateCheckRequested, this,
            [this](UpdateCheckAnswer answer) { runUpdateCheck(true, answer); });
    // Another device library: its mice replace the others on the page.
    connect(m_mainWindow, &tesk::deviceLibraryChangeRequested, this, [this] {
        loadDeviceLibrary();
        page_events::devicesChanged(1);
    });
    // The page's queries go to the main window's view, and the window
    // commands move the main window.
    m_mainWindow->webView()->takeQueries(m_mainWindow);
    m_mainWindow->setupTray();
    if (!autostart)
        m_mainWindow->show();
    runUpdateCheck(false);
    LOG_INFO_AS(kLogSource, QStringLiteral("mainwindow show!"));
}

void cefApplication::newInstanceConnected()
{
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        clients.append(qMakePair(socket, QByteArray()));
        connect(socket, &QLocalSocket::readyRead, this, &cefApplication::readClients);
        connect(socket, &QLocalSocket::disconnected, this, &cefApplication::removeClients);
    }
}

void cefApplication::readClients()
{
    for (auto& client : clients) {
        client.second += client.first->readAll();
        if (client.second.isEmpty())
            continue;
        const InstanceCommandScan scan = scanInstanceCommands(client.second);
        for (const QString& command : scan.commands) {
            if (command == QLatin1String("show") && m_mainWindow) {
                m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
                m_mainWindow->show();
                m_mainWindow->raise();
                m_mainWindow->activateWindow();
            }
            client.first->write(instanceReply(QCoreApplication::applicationPid()));
        }
        client.second = scan.rest;
    }
}

void cefApplication::removeClients()
{
    for (int i = clients.size() - 1; i >= 0; --i) {
        QLocalSocket* socket = clients.at(i).first;
        if (socket->state() != QLocalSocket::ConnectedState) {
            clients.removeAt(i);
            socket->deleteLater();
        }
    }
}

void cefApplication::on_closeApp()
{
    if (m_mainWindow)
        m_mainWindow->flushPendingDocuments();
    quitOnce();
}
