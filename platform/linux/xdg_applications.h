#pragma once
// The applications the desktop's menu lists: the desktop entries in the
// applications/ folder (and its sub-folders) of each XDG data folder,
// $XDG_DATA_HOME (else ~/.local/share) first, then $XDG_DATA_DIRS (else
// /usr/local/share:/usr/share). An entry stands for every later one with
// the same desktop file ID, so the user's own entry replaces or hides the
// system's.

#include "platform/installed_programs.h"

#include <QByteArray>
#include <QStringList>

class XdgApplications : public InstalledPrograms
{
public:
    // The folders, the program search path (PATH) and the language
    // (LC_ALL, LC_MESSAGES, LANG) from the environment.
    XdgApplications();
    XdgApplications(QStringList applicationFolders, QStringList searchPath, QStringList languages);

    QVector<InstalledProgram> installedPrograms() const override;

    // The applications/ folders of the XDG data folders, in order.
    static QStringList applicationFolders();

    // The largest entry file read; a longer one is no desktop entry.
    static constexpr qint64 kMaxEntrySize = 1 << 20;
    // Reads an entry file: a regular file (through links) of at most
    // `limit` bytes. A FIFO, a device or a folder is not opened for
    // reading, and the read never waits for a writer.
    static bool readEntryFile(const QString& path, QByteArray* bytes, qint64 limit = kMaxEntrySize);

private:
    QStringList m_folders;
    QStringList m_searchPath;
    QStringList m_languages;
};
