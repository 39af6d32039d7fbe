#pragma once
// The profile documents the page works on, kept by path as parsed trees: a
// document is read and parsed on first use, queries and edits work on the
// kept tree, and its text is made from the tree only when it is needed (a
// write, "resetProfile", an export). An edit marks the document changed until
// it is written. Written documents are replaced atomically, so a failed write
// leaves the old file whole. The main window owns the one instance; the
// profile commands and every flush (save, close, quit, the process monitor's
// restart) use it.
//
// The kept document is the document: a file changed on disk after it was
// read is not read again while it is kept (clear() forgets everything).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace pugi {
class xml_document;
}

// A document's text as profile documents are written: UTF-8, a tab per
// level.
QByteArray documentText(const pugi::xml_document& doc);

class PendingDocuments
{
public:
    PendingDocuments();
    ~PendingDocuments();
    PendingDocuments(const PendingDocuments&) = delete;
    PendingDocuments& operator=(const PendingDocuments&) = delete;

    // What tree() found.
    enum class Tree { Missing, Malformed, Ready };

    // The kept tree of the document at `path`, read from disk (as UTF-8) and
    // parsed on first use. Missing when the file cannot be read, or is not
    // a regular ".xml" file of at most 16 MiB in the document folders
    // (document_folders.h); Malformed
    // when its text is not XML (it stays kept as text).
    pugi::xml_document* tree(const QString& path, Tree* state);
    // After an edit of tree(path): the document is changed, to be written by
    // the next flush.
    void edited(const QString& path);

    // The kept text of the document at `path` (read on first use, as
    // tree()). False when the file cannot be read.
    bool lookUp(const QString& path, QString* text);
    // Keeps `text` as the document at `path`, to be written by the next
    // flush; false (nothing kept) for a path outside the document folders.
    bool store(const QString& path, const QString& text);
    // Writes every changed document, in order of first change. A document
    // that cannot be written stops the flush; it and the later ones stay
    // changed. True when every changed document was written.
    bool flush();

    // No document is kept, read or changed.
    bool isEmpty() const { return m_kept.isEmpty(); }
    bool isKept(const QString& path) const { return m_kept.contains(path); }
    // The changed documents, in order of first change.
    const QStringList& changedPaths() const { return m_changedPaths; }
    void clear();

private:
    struct Kept;
    Kept* keep(const QString& path);
    void markChanged(const QString& path);
    static const QByteArray& textOf(Kept& kept);

    QHash<QString, std::shared_ptr<Kept>> m_kept;
    QStringList m_changedPaths;
};
