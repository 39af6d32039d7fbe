#include "commands/pending_documents.h"

#include "app/base/text_file.h"

#include <QFile>
#include <QTextStream>

bool PendingDocuments::lookUp(const QString& path, QString* text)
{
    const auto it = pendingDocuments.constFind(path);
    if (it != pendingDocuments.constEnd()) {
        *text = *it;
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    *text = stream.readAll();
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
