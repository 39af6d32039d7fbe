#pragma once
// A recording fake of the desktop shell: what the program would start or
// open is noted instead.

#include "platform/shell.h"

#include <QStringList>

class RecordingShell : public Shell
{
public:
    QStringList started;  // program and arguments, joined by spaces
    QStringList opened;   // addresses handed to the desktop
    bool elevation = false;

    bool startProgram(const QString& program, const QStringList& arguments, bool,
                      const QString&) override
    {
        started << (QStringList{program} + arguments).join(QLatin1Char(' '));
        return true;
    }
    bool openWithDesktop(const QString& url) override
    {
        opened << url;
        return true;
    }
    bool canElevate() const override { return elevation; }
};
