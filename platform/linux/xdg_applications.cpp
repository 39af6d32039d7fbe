#include "platform/linux/xdg_applications.h"

#include "platform/linux/desktop_entry.h"
#include "platform/linux/xdg_user_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// However many entry files the folders hold, no more are read: a folder
// that grew without bound must not hold the list up.
constexpr int kMaxEntries = 10000;

QString environmentText(const char* name)
{
    return QFile::decodeName(qgetenv(name));
}

QString localeOfMessages()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = environmentText(name);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

}  // namespace

XdgApplications::XdgApplications()
    : XdgApplications(applicationFolders(), searchPathFolders(qgetenv("PATH")),
                      desktopEntryLanguages(localeOfMessages()))
{
}

XdgApplications::XdgApplications(QStringList applicationFolders, QStringList searchPath,
                                 QStringList languages)
    : m_folders(std::move(applicationFolders))
    , m_searchPath(std::move(searchPath))
    , m_languages(std::move(languages))
{
}

QStringList XdgApplications::applicationFolders()
{
    // The user's own applications, where the user has a data folder.
    QStringList data;
    const QString home = xdgUserFolder("XDG_DATA_HOME", ".local/share");
    if (!home.isEmpty())
        data << home;
    QStringList system;
    for (const QString& folder :
         environmentText("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            system << folder;
    }
    if (system.isEmpty())
        system = QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    QStringList folders;
    for (const QString& folder : data + system)
        folders << QDir::cleanPath(folder + QStringLiteral("/applications"));
    folders.removeDuplicates();
    return folders;
}

bool XdgApplications::readEntryFile(const QString& path, QByteArray* bytes, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may do something.
    struct stat before;
    if (stat(name.constData(), &before) != 0 || !S_ISREG(before.st_mode) || before.st_size > limit)
        return false;
    // Without waiting, should a FIFO have taken its place since.
    const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened;
    bool ok = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size <= limit;
    QByteArray text;
    if (ok) {
        // Read to the limit and one byte past it: a file that grew is refused.
        text.resize(int(limit) + 1);
        qint64 total = 0;
        while (total < text.size()) {
            const ssize_t n = read(fd, text.data() + total, size_t(text.size() - total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            total += n;
        }
        ok = ok && total <= limit;
        text.truncate(int(total));
    }
    close(fd);
    if (ok)
        *bytes = text;
    return ok;
}

QVector<InstalledProgram> XdgApplications::installedPrograms() const
{
    QVector<InstalledProgram> programs;
    QSet<QString> ids;  // desktop file IDs met, shown or not
    int read = 0;
    for (const QString& folder : m_folders) {
        // Links to folders are not followed: a loop cannot hold the walk.
        QDirIterator it(folder, {QStringLiteral("*.desktop")},
                        QDir::Files | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext() && read < kMaxEntries) {
            const QString path = it.next();
            const QString id =
                QDir(folder).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (ids.contains(id))
                continue;
            ids.insert(id);
            ++read;
            QByteArray text;
            if (!readEntryFile(path, &text))
                continue;
            const std::optional<DesktopEntry> entry = parseDesktopEntry(text, m_languages);
            if (!entry || !entry->application || entry->hidden || entry->noDisplay
                || entry->name.isEmpty())
                continue;
            if (!entry->tryExec.isEmpty() && resolveProgram(entry->tryExec, m_searchPath).isEmpty())
                continue;
            const QString program = resolveProgram(execProgram(entry->exec), m_searchPath);
            if (!program.isEmpty())
                programs.append({entry->name, program});
        }
    }
    return programs;
}
