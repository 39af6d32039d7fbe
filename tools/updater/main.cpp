// Updater: started by the client as it exits, from the program folder
// (never from an update cache). It waits until the client has gone,
// installs the ready client update over the program folder, and starts the
// client again. An install that a crash or a kill interrupted is finished
// or undone first (update/package/client_install.h), so the folder always
// ends with the old client or the new one, never a mix.
//
//   Updater -update                    install "tupdates/client/ready", then start the client
//   Updater -recover                   only finish or undo an interrupted install
//   Updater -update-elevated PACKAGE   the program folder needs administrator rights:
//                                      run "-install-package PACKAGE" through pkexec,
//                                      then start the client (without the rights)
//   Updater -install-package PACKAGE   (with administrator rights) copy the signed
//                                      PACKAGE into the program folder's own update
//                                      cache, check it there with the key built in,
//                                      and install it (update/package/elevated_install.h)
//
// With administrator rights it acts only when it is the installed Updater
// and nothing of it, nor of the folders above it, can be changed by anyone
// but root; it trusts nothing of the user's but the package's bytes, which
// it checks itself.
//
// It holds the install lock (tupdates/install.lock) from its start to the
// end of the install, so a client started meanwhile neither recovers nor
// runs from a half-replaced folder: it says an update is being installed
// and leaves, and the Updater starts the new client when it is done.
//
// TESK_UPDATER_STOP_AFTER=N (tests) kills the Updater after step N of the
// install, as a crash or a power cut would.

#include "update/package/client_install.h"
#include "update/package/elevated_install.h"
#include "update/package/package_folder.h"
#include "update/package/package_signature.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>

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

void waitForClientToEnd(const QString& client)
{
    QElapsedTimer waited;
    waited.start();
    while (clientRunning(client) && waited.elapsed() < 30000)
        QThread::msleep(100);
}

QString clientIn(const ClientInstall& install)
{
    return install.programFolder + QStringLiteral("/tesk");
}

// The elevated step: the kept package, checked again in a folder of root's,
// installed from there. The client is not started with these rights.
int installPackageElevated(const ClientInstall& install, const QString& package)
{
    const QString unsafe = unprotectedReason(QCoreApplication::applicationFilePath());
    if (!unsafe.isEmpty()) {
        std::fprintf(stderr, "Updater: not acting with administrator rights: %s\n",
                     qPrintable(unsafe));
        return 1;
    }
    const QByteArray key = QByteArray::fromHex(TESK_UPDATE_PUBLIC_KEY);
    if (key.size() != kPackagePublicKeySize) {
        std::fprintf(stderr, "Updater: this build trusts no update key\n");
        return 1;
    }
    // Whatever is made here is writable by root alone.
    ::umask(022);
    InstallLock lock(install.programFolder);
    if (!lock.acquire(60000)) {
        std::fprintf(stderr, "Updater: another install is running in %s\n",
                     qPrintable(install.programFolder));
        return 1;
    }
    if (install.recover() == InstallRecovery::RollbackFailed)
        return 1;
    waitForClientToEnd(clientIn(install));
    QString version, error;
    if (!stageElevatedPackage(package, install, key, 0, &version, &error)) {
        std::fprintf(stderr, "Updater: the package was refused: %s\n", qPrintable(error));
        return 1;
    }
    if (!recordReadyClientVersion(install.programFolder, version) || !install.install()) {
        std::fprintf(stderr,
                     "Updater: the update could not be installed; the old client is kept\n");
        return 1;
    }
    return 0;
}

// Without the rights: asks for them for the elevated step, then starts the
// client again as the user it was.
int installThroughPkexec(const ClientInstall& install, const QString& package)
{
    waitForClientToEnd(clientIn(install));
    int status = 1;
    const QString self = QCoreApplication::applicationFilePath();
    const QString unsafe = unprotectedReason(self);
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (!unsafe.isEmpty()) {
        std::fprintf(stderr, "Updater: not asking for administrator rights: %s\n",
                     qPrintable(unsafe));
    } else if (pkexec.isEmpty()) {
        std::fprintf(stderr, "Updater: no pkexec to ask for administrator rights with\n");
    } else {
        QProcess elevated;
        elevated.setProcessChannelMode(QProcess::ForwardedChannels);
        elevated.start(pkexec, {self, QStringLiteral("-install-package"), package});
        // As long as the user takes to answer the question, and the install.
        if (elevated.waitForStarted() && elevated.waitForFinished(-1)
            && elevated.exitStatus() == QProcess::NormalExit)
            status = elevated.exitCode();
    }
    // The user's copy of the package and what was unpacked from it are spent.
    const QString userCache = QFileInfo(package).absolutePath();
    if (status == 0 && userCache.endsWith(QStringLiteral("/tupdates/client")))
        deleteFolderSilently(userCache);
    QProcess::startDetached(clientIn(install), {}, install.programFolder);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    const QString package = arguments.value(2);
    const bool withPackage =
        mode == QLatin1String("-update-elevated") || mode == QLatin1String("-install-package");
    if ((mode != QLatin1String("-update") && mode != QLatin1String("-recover") && !withPackage)
        || (withPackage && !QDir::isAbsolutePath(package))) {
        std::fprintf(stderr, "usage: Updater -update | -recover | -update-elevated PACKAGE | "
                             "-install-package PACKAGE\n");
        return 2;
    }
    const QString programFolder = QCoreApplication::applicationDirPath();
    // A copy in an update cache is not the installed Updater: it would take
    // the cache for the program folder.
    if (programFolder.contains(QStringLiteral("/tupdates/"))) {
        std::fprintf(stderr, "Updater: runs only from the program folder, not from %s\n",
                     qPrintable(programFolder));
        return 2;
    }
    ClientInstall install{programFolder, {}};
    if (mode == QLatin1String("-install-package"))
        return installPackageElevated(install, package);
    if (mode == QLatin1String("-update-elevated"))
        return installThroughPkexec(install, package);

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
    if (mode == QLatin1String("-recover"))
        return recovered == InstallRecovery::RollbackFailed ? 1 : 0;

    waitForClientToEnd(clientIn(install));
    int status = recovered == InstallRecovery::RollbackFailed ? 1 : 0;
    if (status == 0 && QFileInfo(install.readyFolder()).isDir() && !install.install()) {
        std::fprintf(stderr,
                     "Updater: the update could not be installed; the old client is kept\n");
        status = 1;
    }
    lock.release();
    QProcess::startDetached(clientIn(install), {}, install.programFolder);
    return status;
}
