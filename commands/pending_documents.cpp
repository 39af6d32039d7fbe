#include "commands/pending_documents.h"

#include "app/base/logging.h"
#include "app/base/program_paths.h"
#include "app/base/text_file.h"

#include <QTextStream>

bool PendingDocuments::lookUp(const QString& path, QString* text)
{
    const auto it = pendingDocuments.constFind(path);
    if (it != pendingDocuments.constEnd()) {
        *text = *it;
        return true;
    }
    // The page names documents: only regular files of a sane size inside
    // the program folder are read, so a name that leads out of it (or to a
    // device) reads as a missing file.
    QByteArray bytes;
    if (!isInsideProgramFolder(path) || !readRegularFile(path, &bytes))
        return false;
    QTextStream stream(bytes);
    stream.setCodec("UTF-8");
    *text = stream.readAll().replace(QLatin1String("\r\n"), QLatin1String("\n"));
    pendingDocuments.insert(path, *text);
    return true;
}

void PendingDocuments::store(const QString& path, const QString& text)
{
    pendingDocuments.insert(path, text);
    if (!pendingDocumentPaths.contains(path))
        pendingDocumentPaths.append(path);
}

bool PendingDocuments::flush()
{
    if (!pendingDocuments.isEmpty()) {
        while (!pendingDocumentPaths.isEmpty()) {
            const QString path = pendingDocumentPaths.first();
            // Checked again: a link inside the folder may have been turned
            // to point out of it since the document was read.
            if (!isInsideProgramFolder(path)) {
                LOG_WARNING(
                    QStringLiteral("profile document left the program folder, not written: ")
                    + path);
                pendingDocuments.remove(path);
                pendingDocumentPaths.removeFirst();
                continue;
            }
            if (!writeTextFile(path, pendingDocuments.value(path)))
                return false;
            pendingDocumentPaths.removeFirst();
        }
    }
    pendingDocumentPaths.clear();
    return true;
}

void PendingDocuments::clear()
{
    pendingDocuments.clear();
    pendingDocumentPaths.clear();
}
