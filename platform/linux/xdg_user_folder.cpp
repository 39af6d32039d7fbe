#include "platform/linux/xdg_user_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An absolute path whose nearest existing folder is this user's and no
// other user may write to.
bool isUsersOwnPlace(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    QString existing = QDir::cleanPath(path);
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).absolutePath();
    struct stat st;
    return ::stat(QFile::encodeName(existing).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::geteuid() && (st.st_mode & S_IWOTH) == 0;
}

}  // namespace

QString xdgUserFolder(const char* variable, const char* fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (isUsersOwnPlace(value))
        return QDir::cleanPath(value);
    const QString home = qEnvironmentVariable("HOME");
    if (!QFileInfo(home).isDir() || !isUsersOwnPlace(home))
        return QString();
    const QString folder = QDir::cleanPath(home + QLatin1Char('/') + QLatin1String(fallback));
    return isUsersOwnPlace(folder) ? folder : QString();
}
