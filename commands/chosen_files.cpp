#include "commands/chosen_files.h"

#include "base/program_paths.h"
#include "base/text_file.h"
#include "commands/document_folders.h"
#include "platform/confined_files.h"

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
    DocumentLocation where;
    return chosenByUser || locateDocument(absolute, DocumentKind::Any, &where) ? absolute
                                                                               : QString();
}

bool readPageFile(const QString& path, QByteArray* bytes)
{
    const QString allowed = pageFilePath(path, FileUse::Reading);
    if (allowed.isEmpty())
        return false;
    DocumentLocation where;
    if (locateDocument(allowed, DocumentKind::Any, &where))
        return confined::readFileBelow(where.folder, where.relative, bytes, kMaxReadFileSize);
    return readRegularFile(allowed, bytes);  // the user's own choice, wherever it leads
}

bool writePageFile(const QString& path, const QByteArray& bytes)
{
    const QString allowed = pageFilePath(path, FileUse::Writing);
    if (allowed.isEmpty())
        return false;
    DocumentLocation where;
    if (locateDocument(allowed, DocumentKind::Any, &where))
        return confined::writeFileBelow(where.folder, where.relative, bytes);
    return confined::writeFileAt(allowed, bytes);
}
