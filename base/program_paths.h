#pragma once
// Paths below the program folder. Every file the program reads or writes
// beside itself (page, configuration, profile documents, update cache,
// helpers) is named through these, so the folder is decided in one place.
// The executable's folder holds the helpers and the shipped page; the base
// folder is where the program writes. They are the same folder unless the
// copy is installed (user_folders.h), where the base is the user's data
// folder.

#include <QString>

// The folder of the executable and its helper programs, followed by "/":
// g_exeDir, or the application's own folder while it is not set yet (before
// init(), and in tests).
QString exeDir();
// The folder the program's files live in, followed by "/": g_baseDir, or
// exeDir() while it is not set.
QString baseDir();
// baseDir() without the trailing "/", as a file URL or a path prefix wants it.
QString programFolder();
// The folder the page is shown from, without the trailing "/": the base
// folder when it is the executable's, or when a page update was installed
// there (kPageVersionFile, which only the update's install writes: a page
// cannot make its own folder the one that is shown), otherwise the
// executable's folder.
QString pageFolder();
// Where an installed page package records its version, below the base folder.
constexpr char kPageVersionFile[] = "view/page.version";
// `relative` below baseDir(); a leading "/" in `relative` is not doubled.
QString programPath(const QString& relative);

// Where the program keeps two things below a program folder `folder`
// (without a trailing "/"), one rule for the client and the Updater (which
// has no globals): the update cache of `kind` ("tupdates/<kind>"; an empty
// kind: "tupdates" itself), and the client configuration.
QString updateCacheFolderIn(const QString& folder, const QString& kind = QString());
QString configurationFileIn(const QString& folder);
// True when `path`, with "." and ".." resolved and symbolic links followed,
// lies inside the program folder. A path that does not exist yet counts by
// the folder it would be made in. Whatever the page names is checked here
// before it is read or written.
bool isInsideProgramFolder(const QString& path);
// The same test against any `folder`.
bool isInsideFolder(const QString& folder, const QString& path);
