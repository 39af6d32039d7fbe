#include "commands/chosen_files.h"

#include "app/base/program_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Main thread only, like the dialogs and commands that use them.
QSet<QString>& chosen(FileUse use)
{
    static QSet<QString> forReading, forWriting;
    return use == FileUse::Writing ? forWriting : forReading;
}

QString normalised(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

void rememberChosenFile(const QString& path, FileUse chosenFor)
{
    if (!path.isEmpty())
        chosen(chosenFor).insert(normalised(path));
}

QString pageFilePath(const QString& path, FileUse use)
{
    if (path.isEmpty())
        return QString();
    const QString absolute = QFileInfo(path).isAbsolute() ? path : programPath(path);
    const QString key = normalised(absolute);
    const bool chosenByUser =
        chosen(FileUse::Writing).contains(key)
        || (use == FileUse::Reading && chosen(FileUse::Reading).contains(key));
    return chosenByUser || isInsideProgramFolder(absolute) ? absolute : QString();
}
