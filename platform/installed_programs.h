#pragma once
// The applications installed for the user to start: what the desktop's
// menu lists, each by its name and the program file it runs.

#include <QString>
#include <QVector>

struct InstalledProgram
{
    QString name;  // as the menu shows it
    QString path;  // the program file it runs: absolute, links resolved
};

class InstalledPrograms
{
public:
    virtual ~InstalledPrograms() = default;

    // Every application the menu shows; one that cannot be read, is
    // hidden, or runs no program file that can be found is left out.
    virtual QVector<InstalledProgram> installedPrograms() const = 0;
};
