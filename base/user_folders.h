#pragma once
// Where the program writes. A program folder the user can write to (the
// staged folder, a portable copy) keeps everything beside the executable. An
// installed copy (the folder belongs to the package manager and is read-only
// to the user, or carries the installed marker) writes below the user's own
// folders instead: the data folder holds the configuration, the profile
// documents, page updates, the update cache and crash dumps; the state
// folder holds the log.

#include <QString>

// The file a package puts into the program folder so that even a user who
// could write there (root) never writes into the package's files.
constexpr char kInstalledMarker[] = "installed-copy";

struct ProgramFolders
{
    QString program;  // the executable's folder, followed by "/"
    QString base;     // the writable base folder, followed by "/"
    QString logFile;  // "web.log" beside the program, or in the state folder
    // The browser engine's cache and profile: the user's own cache folder
    // ($XDG_CACHE_HOME/tesk), for a portable copy too. A shared temporary
    // folder is no place for it: another user could make "Cache" there
    // first and own it.
    QString engineCache;
    bool installed = false;
};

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
// installed copy's data folder. Returns the folders; a seed that failed is logged and the
// program goes on with what it has.
ProgramFolders settleProgramFolders(const QString& programFolder);

// This user's state folder for tesk, "$XDG_STATE_HOME/tesk" (by default
// "~/.local/state/tesk"), whatever the copy: what the program keeps per user
// and not per copy lives there.
QString userStateFolder();

// True when this process runs as an installed copy (set by
// settleProgramFolders).
bool installedCopy();
