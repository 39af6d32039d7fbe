#pragma once
// Removing the folders a package is unpacked into.

#include <QString>

// Deletes a file or a folder tree, without asking; true when it is gone. A
// symbolic link is removed itself, never followed.
bool deleteFolderSilently(const QString& path);
