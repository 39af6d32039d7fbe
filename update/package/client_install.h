#pragma once
// Installing a ready client update over the program folder, so that a crash
// or a kill at any moment leaves a client that runs, and the next start of
// the Updater or of the client finishes the install or undoes it.
//
// Below the program folder, "tupdates/client/" holds:
//   ready/    the new client's files
//   version   the new client's version (the configuration gets it only once
//             the install is complete)
//   backup/   a copy of every file the install replaces
//   journal   what the install is about to do, written and flushed before
//             each step: "B <file>" (the old file is being copied to the
//             backup), "N <file>" (the new file is taking its place), and
//             "COMMIT" once every file is in place.
// Each file is replaced by an atomic rename, so it is always whole, old or
// new. With "COMMIT" in the journal the install is finished (configuration
// version, clean-up); without it, every file the journal names is put back.

#include <QString>

#include <functional>

enum class InstallRecovery {
    Nothing,     // no interrupted install
    Completed,   // an install that had committed was finished
    RolledBack,  // an install that had not committed was undone
};

struct ClientInstall
{
    // The program folder, without a trailing "/".
    QString programFolder;
    // Called after each step; tests use it to stop the installer there.
    std::function<void(int step)> afterStep;

    QString cacheFolder() const { return programFolder + QStringLiteral("/tupdates/client"); }
    QString readyFolder() const { return cacheFolder() + QStringLiteral("/ready"); }
    QString backupFolder() const { return cacheFolder() + QStringLiteral("/backup"); }
    QString journalPath() const { return cacheFolder() + QStringLiteral("/journal"); }
    QString versionPath() const { return cacheFolder() + QStringLiteral("/version"); }

    // Finishes or undoes an install that a crash or a kill interrupted.
    InstallRecovery recover() const;
    // Installs the ready client. On failure every replaced file is put back
    // and false is returned; the ready folder stays.
    bool install() const;
};

// Records the version of the client that is ready to be installed.
bool recordReadyClientVersion(const QString& programFolder, const QString& version);
