#pragma once
// Reading and writing a file that was checked by its path, so that the file
// touched is the one that was checked. A path checked and then opened again
// by name is looked up twice; a link swapped in between (by a hostile page
// that can make files, or another local user) would lead the second lookup
// elsewhere. Here the folders are opened one by one from a trusted folder
// without following any link, and the file is read or replaced inside the
// folder that was opened.

#include <QByteArray>
#include <QString>

namespace confined {

// Reads `relative` (a path of plain names, no "." or "..") below `folder`
// without following a link on the way or at the end: a regular file of at
// most `limit` bytes. False for anything else, which is not read.
bool readFileBelow(const QString& folder, const QString& relative, QByteArray* bytes, qint64 limit);

// Replaces `relative` below `folder` with `bytes`, atomically: written to a
// new file in the opened folder, flushed, then renamed over the name. No
// link is followed on the way; a link at the name itself is replaced, not
// written through. The folders must exist. The replaced file's mode is kept.
bool writeFileBelow(const QString& folder, const QString& relative, const QByteArray& bytes);

// Replaces the file `path` with `bytes` the same way, inside its folder as
// opened once (the folder's own path may go through links: the user chose
// it).
bool writeFileAt(const QString& path, const QByteArray& bytes);

}  // namespace confined
