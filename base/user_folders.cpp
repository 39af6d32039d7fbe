#include "base/user_folders.h"

#include "base/globals.h"
#include "base/logging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// POSIX here: whose a folder is (a per-user folder must be this user's),
// which Qt's file classes do not compare with the running user.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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

// Whether files of this user's may go below `path`: an absolute path whose
// nearest existing folder is this user's and no other user may write to. A
// folder everyone may write to (/tmp) is shared: another user could make
// the folder this program expects there first, and own it.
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

QString userBaseFolder(const char* variable, const char* fallback)
{
    const QString value = QString::fromLocal8Bit(qgetenv(variable));
    if (isUsersOwnPlace(value))
        return QDir::cleanPath(value);
    // Not Qt's home folder, which is "/" when HOME is unset.
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    if (!QFileInfo(home).isDir() || !isUsersOwnPlace(home))
        return QString();
    const QString folder = QDir::cleanPath(home + QLatin1Char('/') + QLatin1String(fallback));
    return isUsersOwnPlace(folder) ? folder : QString();
}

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
    const QString cache = userBaseFolder("XDG_CACHE_HOME", ".cache");
    if (!cache.isEmpty())
        folders.engineCache = cache + QStringLiteral("/tesk");
    else
        folders.storesOff << QStringLiteral(
            "no cache folder of this user's (HOME and XDG_CACHE_HOME name none): the browser "
            "engine keeps nothing on disk");
    if (!folders.installed) {
        // Everything of a portable copy stays in its folder, the log too:
        // never the folder it happened to be started from.
        folders.base = folders.program;
        folders.logFile = folders.program + QStringLiteral("web.log");
        return folders;
    }
    const QString data = userBaseFolder("XDG_DATA_HOME", ".local/share");
    if (!data.isEmpty())
        folders.base = withSlash(data + QStringLiteral("/tesk"));
    const QString state = userStateFolder();
    if (!state.isEmpty())
        folders.logFile = state + QStringLiteral("/web.log");
    else
        folders.storesOff << QStringLiteral(
            "no state folder of this user's (HOME and XDG_STATE_HOME name none): no log is kept");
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
    // An installed copy without a data folder runs nothing (its caller ends
    // it); until then the program's paths stay inside its own folder.
    g_baseDir = folders.base.isEmpty() ? folders.program : folders.base;
    g_installed = folders.installed;
    if (!folders.logFile.isEmpty())
        QDir().mkpath(QFileInfo(folders.logFile).absolutePath());
    logging::setFile(folders.logFile);
    // Without a log of its own, what is off is said where a person who
    // started the program sees it.
    for (const QString& off : folders.storesOff) {
        LOG_WARNING(off);
        if (folders.logFile.isEmpty())
            std::fprintf(stderr, "tesk: %s\n", qPrintable(off));
    }
    if (folders.installed && !folders.base.isEmpty()) {
        QString error;
        if (!seedUserFolder(folders.program, folders.base, &error))
            LOG_WARNING(QStringLiteral("the user's data folder is incomplete: ") + error);
    }
    return folders;
}

QString userStateFolder()
{
    const QString state = userBaseFolder("XDG_STATE_HOME", ".local/state");
    return state.isEmpty() ? QString() : state + QStringLiteral("/tesk");
}

bool installedCopy()
{
    return g_installed;
}
