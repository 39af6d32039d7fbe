#include "update/package/client_install.h"

#include "app/base/client_conf.h"
#include "app/base/text_file.h"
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
// Beside its target while it is written; renamed over the target at once.
constexpr char kStagedSuffix[] = ".tesk-new";

// The journal as it stands; every change is written whole and flushed to
// the disk (QSaveFile) before the step it announces.
class Journal
{
public:
    explicit Journal(const QString& path)
        : m_path(path)
    {
    }
    bool load()
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                m_lines << QString::fromUtf8(line.trimmed());
        return true;
    }
    bool append(const QString& line)
    {
        m_lines << line;
        QSaveFile file(m_path);
        const QByteArray bytes = (m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
               && file.commit();
    }
    bool committed() const { return m_lines.contains(QLatin1String(kCommit)); }
    const QStringList& lines() const { return m_lines; }

private:
    QString m_path;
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
    const QString conf = install.programFolder + QStringLiteral("/Resources/profiles/conf.xml");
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
    QFile::remove(install.journalPath());  // last: until here a restart finishes again
}

// Puts back every file the journal names, newest first.
void rollBack(const ClientInstall& install, const Journal& journal)
{
    const QStringList& lines = journal.lines();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString kind = it->left(2);
        if (kind != QLatin1String("B ") && kind != QLatin1String("N "))
            continue;
        const QString relative = it->mid(2);
        const QString target = install.programFolder + QLatin1Char('/') + relative;
        const QString saved = install.backupFolder() + QLatin1Char('/') + relative;
        QFile::remove(target + QLatin1String(kStagedSuffix));
        if (QFileInfo::exists(saved))
            placeFile(saved, target, QFile::permissions(saved));
        else if (kind == QLatin1String("N "))
            QFile::remove(target);  // it was new
    }
    deleteFolderSilently(install.backupFolder());
    QFile::remove(install.journalPath());  // last: until here a restart rolls back again
}

}  // namespace

InstallRecovery ClientInstall::recover() const
{
    Journal journal(journalPath());
    if (!journal.load())
        return InstallRecovery::Nothing;
    if (journal.committed()) {
        finish(*this);
        return InstallRecovery::Completed;
    }
    rollBack(*this, journal);
    return InstallRecovery::RolledBack;
}

bool ClientInstall::install() const
{
    QStringList files;
    QDirIterator it(readyFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir ready(readyFolder());
    while (it.hasNext())
        files << ready.relativeFilePath(it.next());
    files.sort();

    Journal journal(journalPath());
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

bool recordReadyClientVersion(const QString& programFolder, const QString& version)
{
    ClientInstall install{programFolder, {}};
    return writeTextFile(install.versionPath(), version);
}
