#include "base/user_folders.h"

#include "base/globals.h"
#include "base/logging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool g_installed = false;

// The shipped documents a user's data folder starts from.
const char* const kSeededFolders[] = {"view/xml", "Resources"};

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// An XDG base folder: the variable when it holds an absolute path, otherwise
// $HOME followed by `fallback`.
QString xdgFolder(const char* variable, const char* fallback)
{
    const QString value = QString::fromLocal8Bit(qgetenv(variable));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback));
}

bool copyWhole(const QString& from, const QString& to, QString* error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = from + QStringLiteral(": ") + source.errorString();
        return false;
    }
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) != source.size()
        || !target.commit()) {
        *error = to + QStringLiteral(": ") + target.errorString();
        return false;
    }
    return true;
}

}  // namespace

bool isInstalledProgramFolder(const QString& programFolder)
{
    const QString folder = withSlash(programFolder);
    if (QFileInfo::exists(folder + QLatin1String(kInstalledMarker)))
        return true;
    // Whether this user may write there (Qt asks the system, as access() does).
    return !QFileInfo(folder).isWritable();
}

ProgramFolders chooseProgramFolders(const QString& programFolder)
{
    ProgramFolders folders;
    folders.program = withSlash(programFolder);
    folders.installed = isInstalledProgramFolder(programFolder);
    folders.engineCache = xdgFolder("XDG_CACHE_HOME", ".cache") + QStringLiteral("/tesk");
    if (!folders.installed) {
        folders.base = folders.program;
        folders.logFile = QStringLiteral("web.log");
        return folders;
    }
    folders.base = withSlash(xdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/tesk"));
    folders.logFile = userStateFolder() + QStringLiteral("/web.log");
    return folders;
}

namespace {

// `folder` really is `root` or inside it, links followed.
bool leadsInside(const QString& root, const QString& folder)
{
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString real = QFileInfo(folder).canonicalFilePath();
    return !realRoot.isEmpty() && !real.isEmpty()
           && (real == realRoot || real.startsWith(realRoot + QLatin1Char('/')));
}

// Copies each regular file below `from` + `relative` that is missing below
// `to`; returns false (reason in `error`) when one could not be made.
bool copyMissingFiles(const QString& from, const QString& to, const QString& relative,
                      QString* error)
{
    bool whole = true;
    QDirIterator it(from + relative, QDir::Files | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Shipped files are regular files; a link is not followed out.
        if (it.fileInfo().isSymLink() || !it.fileInfo().isFile())
            continue;
        const QString target = to + source.mid(from.size());
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        const QString folder = QFileInfo(target).absolutePath();
        // A link planted in the user's folder must not lead the copy (or the
        // folders made for it) out: the nearest folder that exists, and
        // then the folder itself, must really be inside.
        QString existing = folder;
        while (!QFileInfo::exists(existing) && existing.size() > to.size())
            existing = QFileInfo(existing).absolutePath();
        if (!leadsInside(to, existing) || !QDir().mkpath(folder) || !leadsInside(to, folder)) {
            *error = target + QStringLiteral(": its folder cannot be made inside ") + to;
            whole = false;
            continue;
        }
        if (!copyWhole(source, target, error))
            whole = false;
    }
    return whole;
}

bool prepareFolder(const QString& folder, QString* error)
{
    if (QDir().mkpath(folder))
        return true;
    *error = folder + QStringLiteral(": cannot be made");
    return false;
}

}  // namespace

bool seedUserFolder(const QString& programFolder, const QString& dataFolder, QString* error)
{
    QString ignored;
    QString* reason = error ? error : &ignored;
    const QString from = withSlash(programFolder);
    const QString to = withSlash(dataFolder);
    if (!prepareFolder(to, reason))
        return false;
    bool whole = true;
    for (const char* folder : kSeededFolders)
        whole = copyMissingFiles(from, to, QLatin1String(folder), reason) && whole;
    return whole;
}

bool seedPageCopy(const QString& programFolder, const QString& dataFolder, QString* error)
{
    QString ignored;
    QString* reason = error ? error : &ignored;
    const QString to = withSlash(dataFolder);
    return prepareFolder(to, reason)
           && copyMissingFiles(withSlash(programFolder), to, QStringLiteral("view"), reason);
}

ProgramFolders settleProgramFolders(const QString& programFolder)
{
    const ProgramFolders folders = chooseProgramFolders(programFolder);
    g_exeDir = folders.program;
    g_baseDir = folders.base;
    g_installed = folders.installed;
    if (folders.installed)
        QDir().mkpath(QFileInfo(folders.logFile).absolutePath());
    logging::setFile(folders.logFile);
    if (folders.installed) {
        QString error;
        if (!seedUserFolder(folders.program, folders.base, &error))
            LOG_WARNING(QStringLiteral("the user's data folder is incomplete: ") + error);
    }
    return folders;
}

QString userStateFolder()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state") + QStringLiteral("/tesk");
}

bool installedCopy()
{
    return g_installed;
}
