#pragma once
// Writing the program's text files (configuration, profile documents): UTF-8
// without byte-order mark, CR LF line ends, replaced atomically so that a
// crash, a killed process or a full disk leaves either the old file or the
// new one, never a truncated one. Returns false (old file untouched) on any
// failure.

#include <QString>

bool writeTextFile(const QString& path, const QString& text);
// The bytes writeTextFile() writes for `text`.
QByteArray textFileBytes(const QString& text);

// The largest file the page's commands read: profile documents and ".pfd"
// files are a few kilobytes.
constexpr qint64 kMaxReadFileSize = 16 * 1024 * 1024;

// Reads a regular file (a symbolic link to one counts) of at most `limit`
// bytes; false for anything else (a device, a folder, a pipe, a larger
// file), which is not read at all.
bool readRegularFile(const QString& path, QByteArray* bytes, qint64 limit = kMaxReadFileSize);
