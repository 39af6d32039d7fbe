#include "commands/pending_documents.h"

#include "base/logging.h"
#include "base/program_paths.h"
#include "base/text_file.h"
#include "base/xml_text.h"
#include "commands/document_folders.h"
#include "platform/confined_files.h"

#include <QTextStream>

#include <pugixml.hpp>

#include <cstring>

struct PendingDocuments::Kept
{
    // The document's text as UTF-8; out of date while `textCurrent` is
    // false (the tree was edited since).
    QByteArray text;
    bool textCurrent = true;
    // The parsed text, made on first use; none while `malformed`.
    std::unique_ptr<pugi::xml_document> tree;
    bool malformed = false;
};

namespace {

// True for well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF), which decodes to itself.
bool isCleanUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Eight plain ASCII bytes at a time.
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned min = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            min = 0x10000;
        } else {
            return false;
        }
        if (end - p < length)
            return false;
        unsigned code = c & (0xFF >> (length + 1));
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

// The file's bytes as the document's UTF-8 text: decoded as UTF-8 (a
// byte-order mark dropped, a broken sequence replaced), CR LF as LF. Most
// files are already that text and are taken as they are.
QByteArray decodedFileText(const QByteArray& bytes)
{
    const unsigned char first = bytes.isEmpty() ? 0x20 : static_cast<unsigned char>(bytes.at(0));
    const bool mayHaveMark = first == 0xEF || first == 0xFE || first == 0xFF || first == 0x00;
    if (!mayHaveMark && !bytes.contains('\r') && isCleanUtf8(bytes))
        return bytes;
    QTextStream stream(bytes);
    stream.setCodec("UTF-8");
    return stream.readAll().replace(QLatin1String("\r\n"), QLatin1String("\n")).toUtf8();
}

}  // namespace

QByteArray documentText(const pugi::xml_document& doc)
{
    return xmlDocumentText(doc);
}

PendingDocuments::PendingDocuments() = default;
PendingDocuments::~PendingDocuments() = default;

PendingDocuments::Kept* PendingDocuments::keep(const QString& path)
{
    const auto it = m_kept.constFind(path);
    if (it != m_kept.constEnd())
        return it->get();
    // The page names documents: only regular files of a sane size in the
    // document folders are read, through the folder that was checked, so a
    // name that leads elsewhere (or to a device) reads as a missing file.
    QByteArray bytes;
    DocumentLocation where;
    if (!locateDocument(path, DocumentKind::Xml, &where)
        || !confined::readFileBelow(where.folder, where.relative, &bytes, kMaxReadFileSize))
        return nullptr;
    auto kept = std::make_shared<Kept>();
    kept->text = decodedFileText(bytes);
    m_kept.insert(path, kept);
    return kept.get();
}

const QByteArray& PendingDocuments::textOf(Kept& kept)
{
    if (!kept.textCurrent) {
        kept.text = documentText(*kept.tree);
        kept.textCurrent = true;
    }
    return kept.text;
}

pugi::xml_document* PendingDocuments::tree(const QString& path, Tree* state)
{
    Kept* kept = keep(path);
    if (!kept) {
        *state = Tree::Missing;
        return nullptr;
    }
    if (!kept->tree && !kept->malformed) {
        auto doc = std::make_unique<pugi::xml_document>();
        if (parseXmlText(*doc, kept->text))
            kept->tree = std::move(doc);
        else
            kept->malformed = true;
    }
    *state = kept->tree ? Tree::Ready : Tree::Malformed;
    return kept->tree.get();
}

void PendingDocuments::edited(const QString& path)
{
    const auto it = m_kept.constFind(path);
    if (it == m_kept.constEnd() || !(*it)->tree)
        return;
    (*it)->textCurrent = false;
    markChanged(path);
}

bool PendingDocuments::lookUp(const QString& path, QString* text)
{
    Kept* kept = keep(path);
    if (!kept)
        return false;
    *text = QString::fromUtf8(textOf(*kept));
    return true;
}

bool PendingDocuments::store(const QString& path, const QString& text)
{
    DocumentLocation where;
    if (!locateDocument(path, DocumentKind::Xml, &where))
        return false;
    auto kept = std::make_shared<Kept>();
    kept->text = text.toUtf8();
    m_kept.insert(path, kept);
    markChanged(path);
    return true;
}

void PendingDocuments::markChanged(const QString& path)
{
    if (!m_changedPaths.contains(path))
        m_changedPaths.append(path);
}

bool PendingDocuments::flush()
{
    while (!m_changedPaths.isEmpty()) {
        const QString path = m_changedPaths.first();
        // Checked again: a link inside the folder may have been turned
        // to point out of it since the document was read. What is written
        // is the checked file: its folder is opened without following a
        // link, so a link swapped in after the check leads nowhere.
        DocumentLocation where;
        if (!locateDocument(path, DocumentKind::Xml, &where)) {
            LOG_WARNING(QStringLiteral("profile document left the document folders, not written: ")
                        + path);
            m_kept.remove(path);
            m_changedPaths.removeFirst();
            continue;
        }
        const auto it = m_kept.constFind(path);
        if (it != m_kept.constEnd()
            && !confined::writeFileBelow(where.folder, where.relative,
                                         textFileBytes(QString::fromUtf8(textOf(**it)))))
            return false;
        m_changedPaths.removeFirst();
    }
    return true;
}

void PendingDocuments::clear()
{
    m_kept.clear();
    m_changedPaths.clear();
}
