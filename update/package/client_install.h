#pragma once
// Installing a ready client update over the program folder, so that a crash
// or a kill at any moment leaves a client that runs, and the next start of
// the Updater or of the client finishes the install or undoes it.
//
// Below the program folder, "tupdates/client/" holds:
//   ready/    the new client's files
//   version   the new client's version (the configuration gets it only once
//             the install is complete)
//   package   the signed package the ready folder came from, which an
//             install with administrator rights checks again
//             (elevated_install.h)
//   backup/   a copy of every file the install replaces
//   journal   what the install is about to do, written and flushed before
//             each step: a first line that says it is this install's
//             journal, then "B <file>" (the old file is being copied to the
//             backup), "N <file>" (the new file is taking its place), and
//             "COMMIT" once every file is in place.
// Each file is replaced by an atomic rename, so it is always whole, old or
// new. With "COMMIT" in the journal the install is finished (configuration
// version, clean-up); without it, every file the journal names is put back.
//
// The journal decides what is deleted and replaced, so it is trusted only
// as the install writes it: a file that is not a plain file of the install's
// own form, or that names a file outside the program folder (empty,
// absolute, "..", through a link, or in the update cache), is not acted on
// at all; it is moved aside as "journal.refused".
//
// The Updater and the client share one lock, "tupdates/install.lock", for
// the whole install: recovery never runs while an install holds it.

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

enum class InstallRecovery {
    Nothing,         // no interrupted install
    Completed,       // an install that had committed was finished
    RolledBack,      // an install that had not committed was undone
    RollbackFailed,  // some old files could not be put back (a full disk):
                     // the backup and the journal stay for the next start
    RefusedJournal,  // the journal was not the install's: nothing was done
};

// The lock the Updater and the client share while an install runs (and
// while a start finishes or undoes one).
class InstallLock
{
public:
    explicit InstallLock(const QString& programFolder);
    // Takes the lock, waiting up to `timeoutMs` for another holder; false
    // when another process holds it still.
    bool acquire(int timeoutMs);
    // Another living process holds the lock now (an install is running).
    bool heldElsewhere();
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

// The install lock's file, directly in the update cache ("tupdates/").
constexpr char kInstallLockName[] = "install.lock";

// The journal's first line.
constexpr char kInstallJournalHeader[] = "tesk client install journal 1";

struct ClientInstall
{
    // The program folder, without a trailing "/".
    QString programFolder;
    // Called after each step; tests use it to stop the installer there.
    std::function<void(int step)> afterStep;

    QString cacheFolder() const;
    QString readyFolder() const { return cacheFolder() + QStringLiteral("/ready"); }
    QString backupFolder() const { return cacheFolder() + QStringLiteral("/backup"); }
    QString journalPath() const { return cacheFolder() + QStringLiteral("/journal"); }
    QString versionPath() const { return cacheFolder() + QStringLiteral("/version"); }
    QString packagePath() const { return cacheFolder() + QStringLiteral("/package"); }
    QString refusedJournalPath() const { return journalPath() + QStringLiteral(".refused"); }

    // Finishes or undoes an install that a crash or a kill interrupted.
    InstallRecovery recover() const;
    // Installs the ready client. On failure every replaced file is put back
    // and false is returned; the ready folder stays. A ready file that
    // would land outside the program folder or in the update cache fails
    // the install before anything changes.
    bool install() const;
};

// A file the journal may name, relative to the program folder: not empty,
// not absolute, no empty, "." or ".." part, not in the update cache.
bool isInstallRelativePath(const QString& relative);

// True for the names the install keeps in "tupdates/client/" (the journal,
// the version, the kept package, the ready, backup and temp folders, and
// the files written beside them): a download must never land on one of them.
bool isInstallCacheName(const QString& fileName);

// Records the version of the client that is ready to be installed.
bool recordReadyClientVersion(const QString& programFolder, const QString& version);
