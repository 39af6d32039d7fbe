#pragma once
// The programs the page offers for binding a mode ("listPrograms"): the
// ones running now and the applications installed, one entry per program
// file, since a binding names the file the process monitor looks for.

#include "platform/installed_programs.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVector>

struct ProgramChoice
{
    QString name;
    QString path;
    bool running = false;
};

// Every program of `running` (by its file's path; one that is no file is
// left out) and of `installed`, once per path: named as its application where one runs it, else by
// its file's name. The running ones first, then the others, each by name. `own` (this program's
// file) is left out: it is always running.
QVector<ProgramChoice> programChoices(const QSet<QString>& running,
                                      const QVector<InstalledProgram>& installed,
                                      const QString& own);

// The page's answer: [{"name": ..., "path": ..., "running": true}, ...].
QByteArray programChoicesJson(const QVector<ProgramChoice>& choices);
