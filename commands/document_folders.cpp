#include "commands/document_folders.h"

#include "base/program_paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Where `path` really leads, with every link followed; for a path that does
// not exist yet, its real folder and its name. Empty when not even the
// folder exists.
QString realPath(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString real = info.canonicalFilePath();
    if (!real.isEmpty())
        return real;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || info.fileName().isEmpty())
        return QString();
    return folder + QLatin1Char('/') + info.fileName();
}

}  // namespace

bool locateDocument(const QString& path, DocumentKind kind, DocumentLocation* where)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    const QString base = QFileInfo(programFolder()).canonicalFilePath();
    const QString real = realPath(path);
    if (base.isEmpty() || real.isEmpty() || !real.startsWith(base + QLatin1Char('/')))
        return false;
    const QString relative = real.mid(base.size() + 1);
    const bool inDocuments = relative.startsWith(QLatin1String("view/xml/"))
                             || relative.startsWith(QLatin1String("Resources/profiles/"));
    if (!inDocuments || relative == QLatin1String("Resources/profiles/conf.xml"))
        return false;
    if (kind == DocumentKind::Xml && !relative.endsWith(QLatin1String(".xml")))
        return false;
    *where = {base, relative};
    return true;
}
