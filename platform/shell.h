#pragma once
// Handing files, programs and addresses to the desktop.

#include <QString>
#include <QStringList>

class QUrl;

// Whether the page may have `url` opened by the desktop's handler: a web
// address (http, https, with a host) or the music player's (spotify:). Never
// a local file, a folder or any other program's scheme: a hostile page must
// not start whatever the desktop runs for those. The one rule for the
// page's "openUrl" and for the hand-off of its navigations.
bool mayOpenWithDesktop(const QUrl& url);

class Shell
{
public:
    virtual ~Shell() = default;

    // Starts `program` detached in `workingDirectory` (empty: the current
    // one); with `elevated`, asks the desktop for administrator rights first
    // where it can.
    virtual bool startProgram(const QString& program, const QStringList& arguments, bool elevated,
                              const QString& workingDirectory = QString()) = 0;
    // Opens an address or a file with the desktop's handler for it.
    virtual bool openWithDesktop(const QString& urlOrPath) = 0;
    // The desktop can start a program with administrator rights (it asks
    // the user for them).
    virtual bool canElevate() const = 0;
};
