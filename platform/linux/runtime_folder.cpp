#include "platform/runtime_folder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real folder (no link), this user's, that no one else may enter; a
// folder of this user's with looser modes is tightened.
bool isPrivateFolder(const QString& path, bool tighten)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return tighten && ::chmod(native.constData(), 0700) == 0;
}

}  // namespace

RuntimeFolder privateRuntimeFolder(const QString& runtimeDir, const QString& cacheHome)
{
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir)
        && isPrivateFolder(runtimeDir, true))
        return {QDir::cleanPath(runtimeDir), QString()};
    const QString why = runtimeDir.isEmpty()
                            ? QStringLiteral("XDG_RUNTIME_DIR is not set")
                            : QStringLiteral("XDG_RUNTIME_DIR (%1) is not a folder only this "
                                             "user owns")
                                  .arg(runtimeDir);
    if (cacheHome.isEmpty() || !QDir::isAbsolutePath(cacheHome))
        return {QString(), why + QStringLiteral(", and there is no cache folder to use instead")};
    const QString tesk = QDir::cleanPath(cacheHome) + QStringLiteral("/tesk");
    const QString folder = tesk + QStringLiteral("/run");
    // Made one level at a time with mode 0700, the last one checked: made
    // by this user, and not a link someone put there.
    QDir().mkpath(tesk);
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    if (!isPrivateFolder(folder, true))
        return {QString(),
                why + QStringLiteral(", and %1 is not a folder only this user owns").arg(folder)};
    return {folder, why + QStringLiteral(": the program's sockets are in %1").arg(folder)};
}

RuntimeFolder privateRuntimeFolder()
{
    QString cache = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return privateRuntimeFolder(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")), cache);
}
