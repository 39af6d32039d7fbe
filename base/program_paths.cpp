#include "base/program_paths.h"

#include "base/globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString withoutTrailingSlash(QString folder)
{
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    return folder;
}

}  // namespace

QString exeDir()
{
    return g_exeDir.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/')
                              : g_exeDir;
}

QString baseDir()
{
    QString folder = g_baseDir.isEmpty() ? exeDir() : g_baseDir;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString programFolder()
{
    return withoutTrailingSlash(baseDir());
}

QString programPath(const QString& relative)
{
    return relative.startsWith(QLatin1Char('/')) ? programFolder() + relative
                                                 : baseDir() + relative;
}

QString updateCacheFolderIn(const QString& folder, const QString& kind)
{
    const QString cache = folder + QStringLiteral("/tupdates");
    return kind.isEmpty() ? cache : cache + QLatin1Char('/') + kind;
}

QString configurationFileIn(const QString& folder)
{
    return folder + QStringLiteral("/Resources/profiles/conf.xml");
}

QString pageFolder()
{
    // Asked for every page query: only a copy that writes elsewhere than
    // its executable's folder has two places to look.
    const QString base = baseDir();
    if (base == exeDir()
        || (QFileInfo::exists(base + QLatin1String(kPageVersionFile))
            && QFileInfo::exists(base + QStringLiteral("view/index.html"))))
        return programFolder();
    return withoutTrailingSlash(exeDir());
}

bool isInsideProgramFolder(const QString& path)
{
    return isInsideFolder(programFolder(), path);
}

bool isInsideFolder(const QString& outer, const QString& path)
{
    // The folder's real path, looked up once per folder: every profile
    // command asks, and the program folder does not move while it runs.
    static thread_local QString lastOuter, lastFolder;
    if (outer != lastOuter || lastFolder.isEmpty()) {
        lastOuter = outer;
        lastFolder = QFileInfo(outer).canonicalFilePath();
    }
    const QString folder = lastFolder;
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QString real = info.canonicalFilePath();
    if (real.isEmpty()) {
        // Not there (yet): where it would be made decides.
        const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (parent.isEmpty() || info.fileName().isEmpty())
            return false;
        real = parent + QLatin1Char('/') + info.fileName();
    }
    return real.startsWith(folder + QLatin1Char('/'));
}
