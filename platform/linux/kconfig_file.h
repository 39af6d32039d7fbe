#pragma once
// One entry of a KDE configuration file (kdeglobals, kcminputrc, …), read and
// written the way KDE's own tools do: "[Group]" sections of "key=value"
// lines, "[$i]" marking a file, group or key the administrator locked, a
// lock file beside the file while it is written, and the file replaced as a
// whole. Every other line is kept as it was.

#include <QString>

#include <optional>

// The file in the user's configuration folder ($XDG_CONFIG_HOME, or
// ~/.config); empty when the user has none (linux/xdg_user_folder.h), which
// no read or write below takes.
QString kdeConfigPath(const QString& fileName);

// The entry's value, or nothing when the file, the group or the key is
// missing or the file cannot be read.
std::optional<QString> readKConfigEntry(const QString& path, const QString& group,
                                        const QString& key);

// Sets the entry, creating the file, the group or the key as needed. Fails
// on a locked entry, a file that is not a regular file, or a value that
// would need escaping (only plain values are written here).
bool writeKConfigEntry(const QString& path, const QString& group, const QString& key,
                       const QString& value);
