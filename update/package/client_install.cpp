#include "update/package/client_install.h"

#include "base/client_conf.h"
#include "base/program_paths.h"
#include "base/text_file.h"
#include "update/package/package_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

constexpr char kCommit[] = "COMMIT";
// A journal of the install is a few lines per file; anything larger is not one.
constexpr qint64 kMaxJournalBytes = 4 << 20;
// Beside its target while it is written; renamed over the target at once.
constexpr char kStagedSuffix[] = ".tesk-new";

// The journal as it stands; every change is written whole and flushed to
// the disk (QSaveFile) before the step it announces.
class Journal
{
public:
    enum class State { Missing, Ours, NotOurs };

    Journal(const QString& path, const QString& programFolder)
        : m_path(path)
        , m_programFolder(programFolder)
    {
    }
    // Reads the journal and checks that the install wrote it: a plain file
    // of its form whose every line names a file inside the program folder.
    State load()
    {
        const QFileInfo info(m_path);
        if (!info.exists() && !info.isSymLink())
            return State::Missing;
        QByteArray bytes;
        if (info.isSymLink() || !info.isFile() || info.size() > kMaxJournalBytes
            || !readRegularFile(m_path, &bytes, kMaxJournalBytes))
            return State::NotOurs;
        QList<QByteArray> lines = bytes.split('\n');
        if (lines.isEmpty() || lines.takeFirst() != kInstallJournalHeader)
            return State::NotOurs;
        for (const QByteArray& raw : lines) {
            if (raw.isEmpty())
                continue;  // the end of the last line
            const QString line = QString::fromUtf8(raw);
            if (line == QLatin1String(kCommit)) {
                m_lines << line;
                continue;
            }
            const QString kind = line.left(2);
            const QString relative = line.mid(2);
            if ((kind != QLatin1String("B ") && kind != QLatin1String("N "))
                || !isInstallRelativePath(relative)
                || !isInsideFolder(m_programFolder, m_programFolder + QLatin1Char('/') + relative))
                return State::NotOurs;
            m_lines << line;
        }
        return State::Ours;
    }
    bool append(const QString& line)
    {
        m_lines << line;
        QSaveFile file(m_path);
        const QByteArray bytes = QByteArray(kInstallJournalHeader) + '\n'
                                 + (m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
               && file.commit();
    }
    bool committed() const { return m_lines.contains(QLatin1String(kCommit)); }
    const QStringList& lines() const { return m_lines; }

private:
    QString m_path;
    QString m_programFolder;
    QStringList m_lines;
};

// Copies `source` to `target` durably and atomically: written beside the
// target, given `permissions`, flushed, then renamed over it.
bool placeFile(const QString& source, const QString& target, QFile::Permissions permissions)
{
    if (!QDir().mkpath(QFileInfo(target).path()))
        return false;
    const QString staged = target + QLatin1String(kStagedSuffix);
    QFile in(source);
    QSaveFile out(staged);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit() || !QFile::setPermissions(staged, permissions)) {
        QFile::remove(staged);
        return false;
    }
    // rename(2) replaces the target in one step: it is never missing or half.
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData())
        != 0) {
        QFile::remove(staged);
        return false;
    }
    return true;
}

void step(const ClientInstall& install, int* count)
{
    ++*count;
    if (install.afterStep)
        install.afterStep(*count);
}

// Sets the configuration's version to the installed client's.
void recordInstalledVersion(const ClientInstall& install)
{
    QByteArray version;
    if (!readRegularFile(install.versionPath(), &version, 256))
        return;
    const QString conf = configurationFileIn(install.programFolder);
    QByteArray text;
    if (!readRegularFile(conf, &text))
        return;
    const QString edited = editConfAttribute(QString::fromUtf8(text), QStringLiteral("version"),
                                             QString::fromUtf8(version).trimmed());
    if (!edited.isNull())
        writeTextFile(conf, edited);
}

// The end of a committed install; every step can run again.
void finish(const ClientInstall& install)
{
    recordInstalledVersion(install);
    deleteFolderSilently(install.backupFolder());
    deleteFolderSilently(install.readyFolder());
    QFile::remove(install.versionPath());
    QFile::remove(install.packagePath());
    QFile::remove(install.journalPath());  // last: until here a restart finishes again
}

// Puts back every file the journal names, newest first. When a file cannot
// be put back (a full disk), the backup and the journal stay, so the next
// start tries again; false then.
bool rollBack(const ClientInstall& install, const Journal& journal)
{
    bool whole = true;
    const QStringList& lines = journal.lines();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString kind = it->left(2);
        if (kind != QLatin1String("B ") && kind != QLatin1String("N "))
            continue;
        const QString relative = it->mid(2);
        const QString target = install.programFolder + QLatin1Char('/') + relative;
        const QString saved = install.backupFolder() + QLatin1Char('/') + relative;
        QFile::remove(target + QLatin1String(kStagedSuffix));
        if (QFileInfo::exists(saved)) {
            if (!placeFile(saved, target, QFile::permissions(saved)))
                whole = false;
        } else if (kind == QLatin1String("N ") && QFileInfo::exists(target)
                   && !QFile::remove(target)) {
            whole = false;  // it was new, and is still there
        }
    }
    if (!whole)
        return false;
    deleteFolderSilently(install.backupFolder());
    QFile::remove(install.journalPath());  // last: until here a restart rolls back again
    return true;
}

}  // namespace

QString ClientInstall::cacheFolder() const
{
    return updateCacheFolderIn(programFolder, QStringLiteral("client"));
}

InstallRecovery ClientInstall::recover() const
{
    Journal journal(journalPath(), programFolder);
    switch (journal.load()) {
    case Journal::State::Missing: return InstallRecovery::Nothing;
    case Journal::State::NotOurs:
        // Not acted on, and out of the way so that starts go on.
        QFile::remove(refusedJournalPath());
        QFile::rename(journalPath(), refusedJournalPath());
        return InstallRecovery::RefusedJournal;
    case Journal::State::Ours: break;
    }
    if (journal.committed()) {
        finish(*this);
        return InstallRecovery::Completed;
    }
    return rollBack(*this, journal) ? InstallRecovery::RolledBack : InstallRecovery::RollbackFailed;
}

bool ClientInstall::install() const
{
    QStringList files;
    QDirIterator it(readyFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir ready(readyFolder());
    while (it.hasNext())
        files << ready.relativeFilePath(it.next());
    files.sort();
    // Nothing of the package may land outside the folder or in the cache
    // the install works from.
    for (const QString& relative : files)
        if (!isInstallRelativePath(relative)
            || !isInsideFolder(programFolder, programFolder + QLatin1Char('/') + relative))
            return false;

    Journal journal(journalPath(), programFolder);
    const auto fail = [&] {
        rollBack(*this, journal);
        return false;
    };
    int steps = 0;
    for (const QString& relative : files) {
        const QString source = ready.filePath(relative);
        const QString target = programFolder + QLatin1Char('/') + relative;
        const bool existed = QFileInfo::exists(target);
        // A package carries no file modes: a replaced file keeps its own (the
        // client stays runnable), a new one gets the unpacked file's.
        const QFile::Permissions permissions = QFile::permissions(existed ? target : source);
        if (existed) {
            if (!journal.append(QStringLiteral("B ") + relative))
                return fail();
            step(*this, &steps);
            if (!placeFile(target, backupFolder() + QLatin1Char('/') + relative, permissions))
                return fail();
            step(*this, &steps);
        }
        if (!journal.append(QStringLiteral("N ") + relative))
            return fail();
        step(*this, &steps);
        if (!placeFile(source, target, permissions))
            return fail();
        step(*this, &steps);
    }
    if (!journal.append(QLatin1String(kCommit)))
        return fail();
    step(*this, &steps);
    finish(*this);
    step(*this, &steps);
    return true;
}

bool isInstallRelativePath(const QString& relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QChar(0)))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return parts.first() != QLatin1String("tupdates");
}

InstallLock::InstallLock(const QString& programFolder)
{
    const QString folder = updateCacheFolderIn(programFolder);
    QDir().mkpath(folder);
    m_lock =
        std::make_unique<QLockFile>(folder + QLatin1Char('/') + QLatin1String(kInstallLockName));
    // Held for as long as an install takes: only a holder that has died
    // leaves a stale lock, never its age.
    m_lock->setStaleLockTime(0);
}

bool InstallLock::acquire(int timeoutMs)
{
    if (m_lock->isLocked())
        return true;
    if (m_lock->tryLock(timeoutMs))
        return true;
    // A folder where no lock can be made (read-only) has no install to
    // guard either.
    return m_lock->error() == QLockFile::PermissionError;
}

bool InstallLock::heldElsewhere()
{
    if (m_lock->isLocked())
        return false;
    if (m_lock->tryLock(0)) {
        m_lock->unlock();
        return false;
    }
    return m_lock->error() == QLockFile::LockFailedError;
}

void InstallLock::release()
{
    if (m_lock->isLocked())
        m_lock->unlock();
}

bool isInstallCacheName(const QString& fileName)
{
    for (const char* name : {"journal", "version", "package", "ready", "backup", "temp"}) {
        const QLatin1String own(name);
        // QSaveFile writes "<name>.XXXXXX" beside the file it replaces.
        if (fileName == own || fileName.startsWith(own + QLatin1Char('.')))
            return true;
    }
    return false;
}

bool recordReadyClientVersion(const QString& programFolder, const QString& version)
{
    ClientInstall install{programFolder, {}};
    return writeTextFile(install.versionPath(), version);
}
