#include "update/package/package_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool deleteFolderSilently(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink()) {
        QDir dir(path);
        return !dir.exists() || dir.removeRecursively();
    }
    return QFile::remove(path);
}
