#pragma once
// The profile documents the page works on, kept by path: a document is read
// from disk on first use and afterwards served from here; an edit replaces
// the kept text and marks the document changed until it is written. Written
// documents are replaced atomically, so a failed write leaves the old file
// whole. The main window owns the one instance; the profile commands and
// every flush (save, close, quit, the process monitor's restart) use it.

#include <QMap>
#include <QString>
#include <QStringList>

class PendingDocuments
{
public:
    // The kept text of the document at `path`, read from disk (as UTF-8) on
    // first use. False when the file cannot be read, or is not a regular
    // file of at most 16 MiB inside the program folder.
    bool lookUp(const QString& path, QString* text);
    // Keeps `text` as the document at `path`, to be written by the next flush.
    void store(const QString& path, const QString& text);
    // Writes every changed document, in order of first change. A document
    // that cannot be written stops the flush; it and the later ones stay
    // changed. True when every changed document was written.
    bool flush();

    // No document is kept, read or changed.
    bool isEmpty() const { return pendingDocuments.isEmpty(); }
    bool isKept(const QString& path) const { return pendingDocuments.contains(path); }
    // The changed documents, in order of first change.
    const QStringList& changedPaths() const { return pendingDocumentPaths; }
    void clear();

private:
    QMap<QString, QString> pendingDocuments;
    QStringList pendingDocumentPaths;
};
