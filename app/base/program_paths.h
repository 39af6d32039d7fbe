#pragma once
// Paths below the program folder. Every file the program reads or writes
// beside itself (page, configuration, profile documents, update cache,
// helpers) is named through these, so the folder is decided in one place.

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
// `relative` below baseDir(); a leading "/" in `relative` is not doubled.
QString programPath(const QString& relative);
// True when `path`, with "." and ".." resolved and symbolic links followed,
// lies inside the program folder. A path that does not exist yet counts by
// the folder it would be made in. Whatever the page names is checked here
// before it is read or written.
bool isInsideProgramFolder(const QString& path);
