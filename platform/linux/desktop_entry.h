#pragma once
// Desktop entry files (the freedesktop.org format of the ".desktop" files
// in the XDG data folders' applications/): what an application is called
// and which program file it runs. Their text is outside input, from any
// package or the user's own folder: everything here takes whatever bytes
// it is given and answers nothing for what it cannot read.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The keys of an entry's [Desktop Entry] group that say what it starts.
struct DesktopEntry
{
    QString name;              // Name, in the first of the languages asked that it has
    QString exec;              // Exec, its string escapes undone
    QString tryExec;           // TryExec: the entry counts only where this is installed
    bool application = false;  // Type=Application
    bool hidden = false;       // Hidden=true: as if it were not there
    bool noDisplay = false;    // NoDisplay=true: not shown in menus
};

// Reads the [Desktop Entry] group of a file's text (other groups, such as
// its actions, are passed over). `languages` are locale names in order of
// preference ("de_DE", "de") for the localised Name. Nothing when the text
// has no such group.
std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text,
                                              const QStringList& languages = {});

// The locale names a localised key is looked up by, for a locale as the
// environment writes it ("de_DE.UTF-8@euro"): "de_DE@euro", "de_DE",
// "de@euro", "de". None for the C and POSIX locales.
QStringList desktopEntryLanguages(const QString& locale);

// The program an Exec value starts: its first argument with its quoting
// undone, a leading "env" and its NAME=value settings passed over. Empty
// when there is none or the value is malformed (an open quote, a field
// code such as %U where the program is named, an option of "env").
QString execProgram(const QString& exec);

// The program file `program` names: an absolute path as it is, a bare name
// looked up in the folders of `searchPath` in order (relative folders are
// passed over); links resolved. Empty when that is no executable regular
// file, or `program` is a relative path with a folder in it.
QString resolveProgram(const QString& program, const QStringList& searchPath);

// The folders of a PATH value; the system's usual ones when it is empty.
QStringList searchPathFolders(const QByteArray& pathVariable);
