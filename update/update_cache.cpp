#include "update/update_cache.h"

#include "base/client_configuration.h"
#include "base/logging.h"
#include "base/program_paths.h"
#include "base/text_file.h"
#include "base/ui_texts.h"
#include "base/user_folders.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "update/package/client_install.h"
#include "update/package/elevated_install.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QQueue>
#include <QThread>

#include <cerrno>
#include <cstdio>

// The name this part's log lines carry.
constexpr char kLogSource[] = "pspecific_wnd";

std::atomic<bool> g_updatePending{false};
std::atomic<bool> g_updaterNeedsElevation{false};

namespace {

QString updaterName()
{
    return QStringLiteral("Updater");
}

void cleanUpHtmlInstall(const QString& sourceRoot)
{
    deleteFolderSilently(sourceRoot);
    QDir().rmdir(updateCacheFolderIn(programFolder()));  // only when empty
}

}  // namespace

QString updateCacheFolder(const QString& kind)
{
    return updateCacheFolderIn(programFolder(), kind);
}

void clearUpdateCache()
{
    deleteFolderSilently(updateCacheFolder(QStringLiteral("client")));
}

bool prepareClientUpdate(QString* why, QString* details)
{
    const QString ready = updateCacheFolder(QStringLiteral("client")) + QStringLiteral("/ready");
    if (!QFileInfo(ready).isDir())
        return false;
    const QString source = ready + QLatin1Char('/') + updaterName();
    if (!QFileInfo::exists(source))
        return true;
    // A package carries no file modes: the updater is made runnable here.
    const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                        | QFile::ExeOther;
    const QString target = exeDir() + updaterName();
    // Copied aside first: the old updater goes only once the new one is whole.
    const QString staged = target + QStringLiteral(".tesk-new");
    QFile::remove(staged);
    const bool placed =
        QFileInfo(exeDir()).isWritable() && QFile::copy(source, staged)
        && QFile::setPermissions(staged, runnable)
        && std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData())
               == 0;
    if (placed) {
        if (QFile::remove(source))
            return true;
        clearUpdateCache();
        return false;
    }
    QFile::remove(staged);
    if (!platform::shell().canElevate()) {
        // Nothing would be installed: the user hears so now, not never.
        LOG_WARNING_AS(kLogSource,
                       QStringLiteral("Update Error: the updater cannot be placed in ") + exeDir());
        if (why)
            *why = uiText("updateNoRights",
                          "The update cannot be installed: tesk's folder cannot be written, and "
                          "this system offers no way to ask for the rights it needs. Install "
                          "pkexec, or move tesk to a folder you can write to.");
        if (details)
            *details = QDir::toNativeSeparators(exeDir());
        clearUpdateCache();
        return false;
    }
    // Administrator rights go only to the installed Updater, and only when
    // nothing of it can be changed by a program of the user's before it
    // runs; the one in the ready folder is the user's to change, and never
    // runs so.
    const QString installed = exeDir() + updaterName();
    const QString unsafe = unprotectedReason(installed);
    const QString package = ClientInstall{programFolder(), {}}.packagePath();
    if (!unsafe.isEmpty() || !QFileInfo(package).isFile()) {
        LOG_WARNING_AS(kLogSource,
                       QStringLiteral("Update Error: not asking for administrator rights to run ")
                           + installed + QStringLiteral(": ")
                           + (unsafe.isEmpty() ? QStringLiteral("no package kept") : unsafe));
        if (why)
            *why = uiText("updateUnsafeUpdater",
                          "The update cannot be installed: tesk's folder cannot be written, and "
                          "tesk's own Updater could be changed by other programs, so tesk will "
                          "not run it with administrator rights. Ask your administrator to "
                          "reinstall tesk, or move tesk to a folder you can write to.");
        if (details)
            *details = QDir::toNativeSeparators(installed) + QLatin1Char('\n')
                       + (unsafe.isEmpty() ? package : unsafe);
        clearUpdateCache();
        return false;
    }
    g_updaterNeedsElevation = true;
    return true;
}

void launchUpdater()
{
    // Always the installed Updater: with administrator rights needed, it
    // asks for them itself (pkexec) to install the kept package, which it
    // checks again first, and starts the client again without them.
    const QString program = QDir::toNativeSeparators(exeDir() + updaterName());
    const QStringList arguments =
        g_updaterNeedsElevation ? QStringList{QStringLiteral("-update-elevated"),
                                              QDir::toNativeSeparators(
                                                  ClientInstall{programFolder(), {}}.packagePath())}
                                : QStringList{QStringLiteral("-update")};
    const QString workingDirectory = QDir::toNativeSeparators(exeDir());
    LOG_INFO_AS(kLogSource, QStringLiteral("Application Info: executing %1 %2")
                                .arg(program, arguments.join(QLatin1Char(' '))));
    if (!platform::shell().startProgram(program, arguments, false, workingDirectory)) {
        LOG_INFO_AS(
            kLogSource,
            QStringLiteral(
                "Application Error: failed to execute %1, working directory: '%2', result: %3")
                .arg(program, workingDirectory)
                .arg(errno));
        deleteFolderSilently(updateCacheFolder(QStringLiteral("client"))
                             + QStringLiteral("/ready"));
    }
}

QString installedVersion(const QString& kind)
{
    const QString client = clientConfiguration().value(QStringLiteral("version"));
    if (kind != QLatin1String("html"))
        return client;
    // The page shipped with the client carries the client's version until a
    // page package has been installed.
    QByteArray recorded;
    if (readRegularFile(programPath(QString::fromLatin1(kPageVersionFile)), &recorded, 256)) {
        const QString version = QString::fromUtf8(recorded).trimmed();
        if (!version.isEmpty())
            return version;
    }
    return client;
}

bool installHtmlPackage(const QString& version)
{
    const QString sourceRoot = updateCacheFolder(QStringLiteral("html")) + QStringLiteral("/ready");
    const QString destinationRoot = programPath(QStringLiteral("view/"));
    if (!QFileInfo::exists(sourceRoot))
        return true;
    // An installed copy shows the shipped page from the read-only program
    // folder until a page update exists in the user's folder: the update
    // lands on a whole copy of the shipped page there.
    if (installedCopy() && !QFileInfo::exists(destinationRoot + QStringLiteral("index.html"))) {
        QString error;
        if (!seedPageCopy(exeDir(), baseDir(), &error)) {
            LOG_WARNING_AS(kLogSource, QStringLiteral("Update Error: ") + error);
            cleanUpHtmlInstall(sourceRoot);
            return false;
        }
    }
    QList<QString> folders;
    QList<QPair<QString, QString>> files;
    QQueue<QString> queue;
    queue.enqueue(sourceRoot);
    const QDir root(sourceRoot);
    while (!queue.isEmpty()) {
        const QString folder = queue.dequeue();
        QDir dir(folder);
        // A folder that cannot be listed is not an empty one: the install
        // would report success with part of the page missing.
        if (!dir.exists() || !dir.isReadable() || !QFileInfo(folder).isExecutable()) {
            LOG_WARNING_AS(kLogSource,
                           QStringLiteral("Update Error: cannot read the new page's folder ")
                               + folder);
            cleanUpHtmlInstall(sourceRoot);
            return false;
        }
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString relative = root.relativeFilePath(entry.absoluteFilePath());
            if (entry.isDir() && !entry.isSymLink()) {
                queue.enqueue(entry.absoluteFilePath());
                folders.append(destinationRoot + relative + QLatin1Char('/'));
            } else if (entry.isFile()) {
                files.append({entry.absoluteFilePath(), destinationRoot + relative});
            }
        }
    }
    for (const QString& folder : folders) {
        if (!QDir().mkpath(folder)) {
            cleanUpHtmlInstall(sourceRoot);
            return false;
        }
    }
    for (const auto& file : files) {
        for (;;) {
            bool copied = false;
            for (int attempt = 0; attempt < 30 && !copied; ++attempt) {
                // Written aside and renamed, so the page never sees half a file.
                const QString temp = file.second + QStringLiteral(".tesk-new");
                QFile::remove(temp);
                copied = QFile::copy(file.first, temp)
                         && (!QFileInfo::exists(file.second) || QFile::remove(file.second))
                         && QFile::rename(temp, file.second);
                if (!copied) {
                    QFile::remove(temp);
                    QThread::msleep(100);
                }
            }
            if (copied)
                break;
            const auto answer = QMessageBox::critical(
                nullptr, uiText("updateErrorTitle", "Update failed"),
                uiText("updateFileLocked", "tesk could not be updated: %1 is in use or cannot be "
                                           "written. Close the programs that use it and try again.")
                    .arg(file.second),
                QMessageBox::Retry | QMessageBox::Cancel);
            if (answer != QMessageBox::Retry) {
                cleanUpHtmlInstall(sourceRoot);
                return false;
            }
        }
    }
    cleanUpHtmlInstall(sourceRoot);
    // What is installed now: no older page package is taken after this one.
    writeTextFile(programPath(QString::fromLatin1(kPageVersionFile)), version);
    return true;
}
