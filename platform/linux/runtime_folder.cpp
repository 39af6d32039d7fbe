#include "platform/runtime_folder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real folder (no link) of this user's whose modes allow nothing of
// `forbidden` (bits for the group and others). Looked at, never changed.
bool isOwnFolder(const QString& path, mode_t forbidden)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::geteuid() && (st.st_mode & forbidden) == 0;
}

}  // namespace

RuntimeFolder privateRuntimeFolder(const QString& runtimeDir, const QString& cacheHome)
{
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir) && isOwnFolder(runtimeDir, 077))
        return {QDir::cleanPath(runtimeDir), QString()};
    const QString why = runtimeDir.isEmpty()
                            ? QStringLiteral("XDG_RUNTIME_DIR is not set")
                            : QStringLiteral("XDG_RUNTIME_DIR (%1) is not a folder only this "
                                             "user may enter (it is left as it is)")
                                  .arg(runtimeDir);
    if (cacheHome.isEmpty() || !QDir::isAbsolutePath(cacheHome))
        return {QString(),
                why
                    + QStringLiteral(", and there is no cache folder of this user's to use "
                                     "instead")};
    const QString tesk = QDir::cleanPath(cacheHome) + QStringLiteral("/tesk");
    const QString folder = tesk + QStringLiteral("/run");
    // Made one level at a time with mode 0700, each checked afterwards: made
    // by this user, not a link someone put there, and no one else may
    // change what is inside (the program's own cache folder may be
    // readable by others, its "run" folder not even that).
    QDir().mkpath(QDir::cleanPath(cacheHome));
    ::mkdir(QFile::encodeName(tesk).constData(), 0700);
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    if (!isOwnFolder(tesk, 022) || !isOwnFolder(folder, 077))
        return {QString(),
                why + QStringLiteral(", and %1 is not a folder only this user owns").arg(folder)};
    return {folder, why + QStringLiteral(": the program's sockets are in %1").arg(folder)};
}
