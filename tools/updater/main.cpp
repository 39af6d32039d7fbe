// Updater: started by the client with "-update" as it exits. It waits until
// the client has gone, installs "tupdates/client/ready" over the program
// folder, and starts the client again. An install that a crash or a kill
// interrupted is finished or undone first (update/package/client_install.h),
// so the folder always ends with the old client or the new one, never a mix.
//
//   Updater -update     install the ready client, then start it
//   Updater -recover    only finish or undo an interrupted install
//
// It holds the install lock (tupdates/install.lock) from its start to the
// end of the install, so a client started meanwhile neither recovers nor
// runs from a half-replaced folder: it says an update is being installed
// and leaves, and the Updater starts the new client when it is done.
//
// It runs from the program folder, or, when the program folder could not
// take a new Updater without administrator rights, from the ready folder
// "tupdates/client/ready" itself: the program folder is then three levels up.
//
// TESK_UPDATER_STOP_AFTER=N (tests) kills the Updater after step N of the
// install, as a crash or a power cut would.

#include "update/package/client_install.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

bool clientRunning(const QString& client)
{
    const QString wanted = QFileInfo(client).canonicalFilePath();
    for (const QFileInfo& p :
         QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        p.fileName().toLongLong(&numeric);
        if (!numeric || p.fileName().toLongLong() == QCoreApplication::applicationPid())
            continue;
        if (QFileInfo(p.absoluteFilePath() + QStringLiteral("/exe")).symLinkTarget() == wanted)
            return true;
    }
    return false;
}

// The program folder this Updater installs into.
QString programFolderOf(const QString& updaterFolder)
{
    const QString ready = ClientInstall{QString(), {}}.readyFolder();  // "/tupdates/client/ready"
    if (updaterFolder.endsWith(ready))
        return updaterFolder.left(updaterFolder.size() - ready.size());
    return updaterFolder;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool update = app.arguments().contains(QStringLiteral("-update"));
    const bool recoverOnly = app.arguments().contains(QStringLiteral("-recover"));
    if (!update && !recoverOnly) {
        std::fprintf(stderr, "usage: Updater -update | -recover\n");
        return 2;
    }
    ClientInstall install{programFolderOf(QCoreApplication::applicationDirPath()), {}};
    const int stopAfter = qEnvironmentVariableIntValue("TESK_UPDATER_STOP_AFTER");
    if (stopAfter > 0)
        install.afterStep = [stopAfter](int step) {
            if (step == stopAfter)
                std::_Exit(9);
        };
    InstallLock lock(install.programFolder);
    if (!lock.acquire(60000)) {
        std::fprintf(stderr, "Updater: another install is running in %s\n",
                     qPrintable(install.programFolder));
        return 1;
    }
    // An earlier run that was interrupted is finished or undone first.
    const InstallRecovery recovered = install.recover();
    if (recovered == InstallRecovery::RefusedJournal)
        std::fprintf(stderr, "Updater: the install journal was not this program's; set aside\n");
    if (recoverOnly)
        return recovered == InstallRecovery::RollbackFailed ? 1 : 0;

    const QString client = install.programFolder + QStringLiteral("/tesk");
    QElapsedTimer waited;
    waited.start();
    while (clientRunning(client) && waited.elapsed() < 30000)
        QThread::msleep(100);

    int status = recovered == InstallRecovery::RollbackFailed ? 1 : 0;
    if (status == 0 && QFileInfo(install.readyFolder()).isDir() && !install.install()) {
        std::fprintf(stderr,
                     "Updater: the update could not be installed; the old client is kept\n");
        status = 1;
    }
    lock.release();
    QProcess::startDetached(client, {}, install.programFolder);
    return status;
}
