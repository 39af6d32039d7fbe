#pragma once
// The program's Qt application object. It lets only one copy run (a local
// socket probe: a second start asks the running copy to show itself and
// quits), holds the client configuration and the device table, and creates
// the main window in the copy that runs. Where the user has no folder only
// they may enter for the socket, single-instance is off and the log says so.

#include "device/device_table.h"
#include "platform/runtime_folder.h"
#include "update/update_source.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QPair>

#include <functional>

class devices_handler;
class tesk;
class UpdateCheck;
struct UpdateCheckOutcome;

class cefApplication : public QApplication
{
    Q_OBJECT
public:
    cefApplication(int& argc, char** argv);
    ~cefApplication() override;

    // Start-up step: style sheet, crash reporting, the single-instance probe.
    void init();

    void refreshDeviceTable();
    // Loads the device library the configuration (or the environment)
    // names, in place of the one loaded; the table follows.
    void loadDeviceLibrary();
    // Where updates come from and the key they must be signed with; none
    // set: updates are off. The entry point passes what it was built with.
    void setUpdateSource(const UpdateSource& source);
    const UpdateSource& updateSource() const { return m_updateSource; }
    // Starts a check (replacing the last one, unless its dialog is open).
    // `answer`, when given, gets the outcome as the page reads it
    // (update_check_outcome.h): of this check, or of the one that replaces
    // it before it ends; at once when an update dialog is open already.
    void runUpdateCheck(bool interactive, std::function<void(const QString&)> answer = nullptr);

    devices_handler* deviceHandler() const { return m_devicesHandler; }
    tesk* mainWindow() const { return m_mainWindow; }
    UpdateCheck* updateCheck() const { return m_updateCheck; }
    bool startedForAutostart() const { return autostart; }
    // The start found an interrupted update and undid it: this process must
    // give way to a fresh start of the program.
    bool restartNeeded() const { return m_restartNeeded; }
    // The Updater is installing a new client: this start must end at once
    // (the Updater starts the client again when it is done).
    bool updateInProgress() const { return m_updateInProgress; }

    // The attached devices and how often each was listed (deviceTable.counts()).
    DeviceTable deviceTable;

public slots:
    void socketConnected();
    void socketError(QLocalSocket::LocalSocketError e);
    void socketDisconnected();
    void socketReading();
    void newInstanceConnected();
    void readClients();
    void removeClients();
    void on_closeApp();

private:
    // No copy answered: becomes the running copy, or fails to start.
    void claimInstanceChannel();
    void failToStart(const QString& reason);
    // Asks the running copy behind `socket` to show itself, then quits.
    void handOverThrough(QLocalSocket& socket);
    void activateRunningCopy(quint64 pid);
    void becomeRunningCopy();
    void createMainWindow();
    // Gives the outcome to everyone waiting for it.
    void answerUpdateCheck(const UpdateCheckOutcome& outcome);

    UpdateSource m_updateSource;
    UpdateCheck* m_updateCheck = nullptr;
    // Who waits for the running check's outcome.
    QList<std::function<void(const QString&)>> m_waitingForUpdateCheck;
    tesk* m_mainWindow = nullptr;
    devices_handler* m_devicesHandler = nullptr;
    const RuntimeFolder m_runtimeFolder;
    const QString instanceName;
    QLocalSocket probeSocket;
    QString replyBuffer;
    QLocalServer server;
    QList<QPair<QLocalSocket*, QByteArray>> clients;
    bool connected = false;
    bool autostart = false;
    bool m_restartNeeded = false;
    bool m_updateInProgress = false;
};
