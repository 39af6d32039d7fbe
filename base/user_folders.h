#pragma once
// Where the program writes. A program folder the user can write to (the
// staged folder, a portable copy) keeps everything beside the executable,
// its log too, wherever it was started from. An installed copy (the folder
// belongs to the package manager and is read-only to the user, or carries
// the installed marker) writes below the user's own folders instead: the
// data folder holds the configuration, the profile documents, page updates,
// the update cache and crash dumps; the state folder holds the log.
//
// A per-user folder is never a shared one: without a home of this user's
// (HOME unset, relative, missing, or a folder everyone may write to, such as
// /tmp) the store that would live there is off, and one log line says so.

#include <QString>
#include <QStringList>

// The file a package puts into the program folder so that even a user who
// could write there (root) never writes into the package's files.
constexpr char kInstalledMarker[] = "installed-copy";

struct ProgramFolders
{
    QString program;  // the executable's folder, followed by "/"
    // The writable base folder, followed by "/". Empty for an installed copy
    // that has no data folder of this user's: it cannot run (settle says so).
    QString base;
    // "web.log" beside the program (an absolute path), or in the state
    // folder; empty: an installed copy without a state folder keeps no log.
    QString logFile;
    // The browser engine's cache and profile: the user's own cache folder
    // ($XDG_CACHE_HOME/tesk), for a portable copy too. A shared temporary
    // folder is no place for it: another user could make "Cache" there
    // first and own it. Empty without a cache folder: the engine keeps
    // nothing on disk.
    QString engineCache;
    bool installed = false;
    // One line for each store that is off, and why (settle logs them).
    QStringList storesOff;
};

// This user's XDG base folder: `variable` ("XDG_DATA_HOME") when it names an
// absolute path, otherwise `fallback` (".local/share") below the home
// folder. Empty when neither is a folder of this user's: HOME unset,
// relative, missing, or a folder everyone may write to; the same goes for a
// variable that names such a folder. An empty answer means the store that
// would live there is off: it never moves to a shared folder instead.
QString userBaseFolder(const char* variable, const char* fallback);

// Whether `programFolder` is an installed copy: it carries the marker, or
// this user cannot write to it.
bool isInstalledProgramFolder(const QString& programFolder);

// The folders for a program in `programFolder`, with the XDG variables of
// the environment ("$XDG_DATA_HOME/tesk", "$XDG_STATE_HOME/tesk",
// "$XDG_CACHE_HOME/tesk", their defaults below $HOME when unset or not
// absolute).
ProgramFolders chooseProgramFolders(const QString& programFolder);

// Copies every shipped document of the program folder ("view/xml/…",
// "Resources/…") that the data folder lacks. A user's own file is never
// replaced; each copy appears whole (written aside, then renamed). Returns
// false, with the reason in `error`, when a file could not be made.
bool seedUserFolder(const QString& programFolder, const QString& dataFolder,
                    QString* error = nullptr);

// Copies the shipped page ("view/…") into the data folder, every file it
// lacks, so that a page update installed there finds a whole page to
// change. Same rules as seedUserFolder().
bool seedPageCopy(const QString& programFolder, const QString& dataFolder,
                  QString* error = nullptr);

// Decides the folders of this process (g_exeDir, g_baseDir, the installed
// flag, the log file) for the executable in `programFolder` and seeds an
// installed copy's data folder. Returns the folders; a seed that failed and
// each store that is off are logged, and the program goes on with what it
// has (the caller ends an installed copy whose `base` is empty).
ProgramFolders settleProgramFolders(const QString& programFolder);

// This user's state folder for tesk, "$XDG_STATE_HOME/tesk" (by default
// "~/.local/state/tesk"), whatever the copy: what the program keeps per user
// and not per copy lives there. Empty when the user has no state folder
// (userBaseFolder): then nothing of that is kept.
QString userStateFolder();

// True when this process runs as an installed copy (set by
// settleProgramFolders).
bool installedCopy();
