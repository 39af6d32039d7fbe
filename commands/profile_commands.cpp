#include "commands/profile_commands.h"

#include "base/program_paths.h"
#include "base/text_file.h"
#include "base/xml_text.h"
#include "commands/argument_readings.h"
#include "commands/chosen_files.h"
#include "commands/command_host.h"
#include "commands/command_registry.h"
#include "commands/double_click.h"
#include "commands/pending_documents.h"
#include "commands/profile_file.h"

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <pugixml.hpp>

#include <vector>

namespace {

QString print(const pugi::xml_node& node)
{
    return QString::fromUtf8(xmlNodeText(node));
}

// All selected nodes in document order; attributes count as no node. An
// expression that is not valid XPath (or not a node set) sets `ok` false.
std::vector<pugi::xml_node> selectAll(const pugi::xml_document& doc, const QString& xpath, bool* ok)
{
    std::vector<pugi::xml_node> nodes;
    *ok = true;
    try {
        pugi::xpath_node_set set = doc.select_nodes(xpath.toUtf8().constData());
        set.sort();
        for (const pugi::xpath_node& n : set)
            if (n.node())
                nodes.push_back(n.node());
    } catch (const pugi::xpath_exception&) {
        *ok = false;
    }
    return nodes;
}

// The first node of the set in document order, or none.
pugi::xml_node selectFirst(const pugi::xml_document& doc, const QString& xpath, bool* ok)
{
    pugi::xml_node first;
    *ok = true;
    try {
        pugi::xpath_node_set set = doc.select_nodes(xpath.toUtf8().constData());
        set.sort();
        if (!set.empty())
            first = set.first().node();
    } catch (const pugi::xpath_exception&) {
        *ok = false;
    }
    return first;
}

// Nodes of `nodes` none of whose ancestors is also in `nodes`: changing or
// removing an ancestor destroys its descendants, which must not be touched
// afterwards.
std::vector<pugi::xml_node> outermost(const std::vector<pugi::xml_node>& nodes)
{
    QSet<const void*> selected;
    for (const auto& n : nodes)
        selected.insert(n.internal_object());
    std::vector<pugi::xml_node> out;
    for (const auto& n : nodes) {
        bool inside = false;
        for (pugi::xml_node a = n.parent(); a && !inside; a = a.parent())
            inside = selected.contains(a.internal_object());
        if (!inside)
            out.push_back(n);
    }
    return out;
}

QString text(const QVariantMap& p, const char* key)
{
    return readText(p, QString::fromLatin1(key));
}

}  // namespace

bool isXmlName(const QString& name)
{
    // XML 1.0 (fifth edition), production [4] and [4a]; characters outside
    // the Basic Multilingual Plane come as surrogate pairs and are allowed
    // as a pair (U+10000 to U+EFFFF), never alone.
    const auto startChar = [](char16_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'
               || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
               || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF)
               || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
               || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
               || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
    };
    const auto nameChar = [&](char16_t c) {
        return startChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
               || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
    };
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= name.size() || !QChar::isLowSurrogate(name.at(i + 1).unicode()))
                return false;
            const uint code = QChar::surrogateToUcs4(c, name.at(i + 1).unicode());
            if (code > 0xEFFFF)
                return false;
            ++i;
            continue;
        }
        if (QChar::isLowSurrogate(c) || !(i == 0 ? startChar(c) : nameChar(c)))
            return false;
    }
    return true;
}

QString fillHexByteCode(const QString& code, const QString& args)
{
    if (!code.contains(QLatin1Char('%')))
        return code;
    const QStringList values = args.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList fields = code.split(QLatin1Char(','));
    int next = 0;
    for (int i = 0; i < fields.size() && i < 4; ++i) {
        if (fields.at(i) == QLatin1String("%") && next < values.size())
            fields[i] = values.at(next++);
    }
    return fields.join(QLatin1Char(','));
}

namespace {

// The kept tree of the document at `path`, or none when the command ends
// here: silently for a file that cannot be read, with the answer `fail` for
// a text that does not parse.
pugi::xml_document* load(PendingDocuments& docs, const QString& path, const QString& fail,
                         const CallbackPtr& cb)
{
    PendingDocuments::Tree state;
    pugi::xml_document* doc = docs.tree(path, &state);
    if (state == PendingDocuments::Tree::Malformed)
        cb->Failure(0, fail);
    return doc;
}

void queryProfile(PendingDocuments& docs, const QVariantMap& p, const CallbackPtr& cb)
{
    const QString fail = QStringLiteral("queryProfile load xml file failed!");
    bool ok = false;
    pugi::xml_document* doc = load(docs, programPath(text(p, "filePath")), fail, cb);
    if (!doc)
        return;
    const auto nodes = selectAll(*doc, text(p, "xpath"), &ok);
    if (!ok)
        return cb->Failure(0, fail);
    QString out;
    for (const auto& n : nodes)
        out += print(n);
    cb->Success(out);
}

void nodeCounterProfile(PendingDocuments& docs, const QVariantMap& p, const CallbackPtr& cb)
{
    const QString fail = QStringLiteral("nodeCounterProfile load xml file failed!");
    bool ok = false;
    pugi::xml_document* doc = load(docs, programPath(text(p, "filePath")), fail, cb);
    if (!doc)
        return;
    const pugi::xml_node node = selectFirst(*doc, text(p, "xpath"), &ok);
    if (!ok)
        return cb->Failure(0, fail);
    int count = 0;
    for (auto child = node.first_child(); child; child = child.next_sibling())
        ++count;
    cb->Success(QString::number(count));
}

void modifyProfile(PendingDocuments& docs, const QVariantMap& p, const CallbackPtr& cb)
{
    const QString fail = QStringLiteral("modifyProfile load xml file failed!");
    const QString path = programPath(text(p, "filePath"));
    bool ok = false;
    pugi::xml_document* doc = load(docs, path, fail, cb);
    if (!doc)
        return;
    const QStringList names = text(p, "attribute").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList values = text(p, "attributeValue").split(QLatin1Char(';'));
    const auto nodes = selectAll(*doc, text(p, "xpath"), &ok);
    if (!ok)
        return cb->Failure(0, fail);
    for (auto node : nodes) {
        for (int i = 0; i < names.size(); ++i) {
            pugi::xml_attribute a = node.attribute(names.at(i).toUtf8().constData());
            if (a)  // missing value parts are empty text
                a.set_value(values.value(i).toUtf8().constData());
        }
    }
    docs.edited(path);
    cb->Success(QStringLiteral("modifyProfile success!"));
}

void modifyProfileEx(PendingDocuments& docs, const QVariantMap& p, const CallbackPtr& cb)
{
    const QString fail = QStringLiteral("modifyProfileEx load xml file failed!");
    const QString path = programPath(text(p, "filePath"));
    PendingDocuments::Tree state;
    pugi::xml_document* doc = docs.tree(path, &state);
    if (!doc && state == PendingDocuments::Tree::Missing)
        return;
    pugi::xml_document fragment;
    parseXmlText(fragment, text(p, "subTreeString").toUtf8());  // whatever it yields is used
    bool ok = false;
    if (!doc)
        return cb->Failure(0, fail);
    const auto nodes = selectAll(*doc, text(p, "xpath"), &ok);
    if (!ok)
        return cb->Failure(0, fail);
    for (auto node : outermost(nodes)) {
        while (node.first_child())
            node.remove_child(node.first_child());
        while (pugi::xml_node top = fragment.first_child()) {
            node.append_copy(top);
            fragment.remove_child(top);
        }
    }
    docs.edited(path);
    cb->Success(QStringLiteral("modifyProfileEx success"));
}

void modifyRemoveProfile(PendingDocuments& docs, const QVariantMap& p, const CallbackPtr& cb)
{
    const QString fail = QStringLiteral("modifyProfile load xml file failed!");
    const QString path = programPath(text(p, "filePath"));
    bool ok = false;
    pugi::xml_document* doc = load(docs, path, fail, cb);
    if (!doc)
        return;
    const auto nodes = selectAll(*doc, text(p, "xpath"), &ok);
    if (!ok)
        return cb->Failure(0, fail);
    // A node removed with its ancestor is already gone.
    for (auto node : outermost(nodes))
        if (pugi::xml_node parent = node.parent())
            parent.remove_child(node);
    docs.edited(path);
    cb->Success(QStringLiteral("modifyRemoveProfile success"));
}

void modifyAddProfile(PendingDocuments& docs, const QVariantMap& p, const CallbackPtr& cb)
{
    const QString fail = QStringLiteral("modifyProfile load xml file failed!");
    const QString path = programPath(text(p, "filePath"));
    bool ok = false;
    pugi::xml_document* doc = load(docs, path, fail, cb);
    if (!doc)
        return;
    // A new element needs a name, and every name must be an XML name: one
    // with a space or a NUL would store a document that no longer parses,
    // and the profile would be lost at its next load.
    const QByteArray element = text(p, "addNodeName").toUtf8();
    const QStringList names = text(p, "attribute").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!isXmlName(text(p, "addNodeName")))
        return cb->Failure(0, fail);
    for (const QString& name : names)
        if (!isXmlName(name))
            return cb->Failure(0, fail);
    const QStringList values =
        text(p, "attributeValue").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const auto nodes = selectAll(*doc, text(p, "xpath"), &ok);
    if (!ok)
        return cb->Failure(0, fail);
    for (auto node : nodes) {
        pugi::xml_node added = node.append_child(element.constData());
        for (int i = 0; added && i < names.size(); ++i)
            added.append_attribute(names.at(i).toUtf8().constData())
                .set_value(values.value(i).toUtf8().constData());
    }
    docs.edited(path);
    cb->Success(QStringLiteral("modifyAddProfile success"));
}

void modifyReplaceProfile(PendingDocuments& docs, const QVariantMap& p, const CallbackPtr& cb)
{
    const QString fail = QStringLiteral("modifyReplaceProfile load xml file failed!");
    const QString srcPath = programPath(text(p, "srcFilePath"));
    const QString desPath = programPath(text(p, "desFilePath"));
    PendingDocuments::Tree srcState, desState;
    pugi::xml_document* src = docs.tree(srcPath, &srcState);
    pugi::xml_document* des = docs.tree(desPath, &desState);
    if (srcState == PendingDocuments::Tree::Missing || desState == PendingDocuments::Tree::Missing)
        return;
    if (!src || !des)
        return cb->Failure(0, fail);
    // A document copied into itself: the copy comes from the document as it
    // was, not from the one being changed.
    pugi::xml_document before;
    if (srcPath == desPath) {
        before.reset(*src);
        src = &before;
    }
    bool okS = false, okT = false;
    const pugi::xml_node s = selectFirst(*src, text(p, "srcXpath"), &okS);
    pugi::xml_node t = selectFirst(*des, text(p, "desXpath"), &okT);
    if (!okS || !okT)
        return cb->Failure(0, fail);
    if (t && t.parent()) {
        pugi::xml_node parent = t.parent();
        if (parent.first_child() == t) {
            parent.remove_child(t);
            if (s)
                parent.prepend_copy(s);
        } else {
            const pugi::xml_node before = t.previous_sibling();
            parent.remove_child(t);
            if (s)
                parent.insert_copy_after(s, before);
        }
    }
    docs.edited(desPath);
    cb->Success(QStringLiteral("modifyReplaceProfile success"));
}

void modifyReplaceProfileEx(PendingDocuments& docs, const QVariantMap& p, const CallbackPtr& cb)
{
    const QString fail = QStringLiteral("modifyReplaceProfile load xml file failed!");
    const QString desPath = programPath(text(p, "desFilePath"));
    PendingDocuments::Tree state;
    pugi::xml_document* des = docs.tree(desPath, &state);
    if (state == PendingDocuments::Tree::Missing)
        return;
    if (!des)
        return cb->Failure(0, fail);
    // An imported file outside the document folders must be one the user chose.
    QByteArray bytes, xml;
    if (!readPageFile(text(p, "srcFilePath"), &bytes) || !decodeProfileFile(bytes, &xml))
        return cb->Failure(0, fail);
    pugi::xml_document imported;
    if (!parseXmlText(imported, xml))
        return cb->Failure(0, fail);
    const pugi::xml_node r = imported.first_child();
    bool ok = false;
    pugi::xml_node t = selectFirst(*des, text(p, "desXpath"), &ok);
    if (!ok)
        return cb->Failure(0, fail);
    if (t) {
        while (t.first_child())
            t.remove_child(t.first_child());
        for (auto child = r.first_child(); child; child = child.next_sibling())
            t.append_copy(child);
    }
    docs.edited(desPath);
    cb->Success(QStringLiteral("modifyReplaceProfile success"));
}

void resetProfile(PendingDocuments& docs, const QVariantMap& p, const CallbackPtr& cb)
{
    const QString srcPath = programPath(text(p, "srcFilePath"));
    const QString desPath = programPath(text(p, "desFilePath"));
    QString srcText, desText;
    if (!docs.lookUp(srcPath, &srcText) || !docs.lookUp(desPath, &desText))
        return;
    if (docs.store(desPath, srcText))
        cb->Success(QStringLiteral("resetProfile success"));
}

void queryHexByte(PendingDocuments& docs, const QVariantMap& p, const CallbackPtr& cb)
{
    const QString fail = QStringLiteral("modifyProfile load xml file failed!");
    bool ok = false;
    pugi::xml_document* doc = load(docs, programPath(text(p, "filePath")), fail, cb);
    if (!doc)
        return;
    const pugi::xml_node node = selectFirst(*doc, text(p, "xpath"), &ok);
    if (!ok)
        return cb->Failure(0, fail);
    const QString code = QString::fromUtf8(node.attribute("code").value());
    cb->Success(fillHexByteCode(code, text(p, "args")));
}

void savexml(PendingDocuments& docs, const QVariantMap&, const CallbackPtr& cb)
{
    if (docs.isEmpty())
        return;
    if (docs.flush())
        cb->Success(QStringLiteral("save xml success"));
}

void saveXmlAs(PendingDocuments& docs, const QVariantMap& p, const CallbackPtr& cb)
{
    bool ok = false;
    const pugi::xml_document* doc = load(docs, programPath(text(p, "srcFilePath")),
                                         QStringLiteral("saveXmlAs load xml file failed!"), cb);
    if (!doc)
        return;
    const pugi::xml_node node = selectFirst(*doc, text(p, "xpath"), &ok);
    if (!ok)
        return cb->Failure(0, QStringLiteral("saveXmlAs load xml file failed!"));
    pugi::xml_document exported;
    if (node)
        exported.append_copy(node);
    const QByteArray bytes = encodeProfileFile(documentText(exported));
    // Written whole or not at all: an earlier export stays intact on failure.
    // A file outside the document folders must be one the user chose.
    if (!writePageFile(text(p, "desFilePath"), bytes))
        return cb->Failure(0, QStringLiteral("saveXmlAs desFilePath is failed!"));
    cb->Success(QStringLiteral("saveXmlAs success"));
}

// Runs a profile handler on the main window's kept documents.
template <void (*Handler)(PendingDocuments&, const QVariantMap&, const CallbackPtr&)>
void withDocuments(CommandHost& host, const QVariantMap& params, const CallbackPtr& callback)
{
    Handler(host.documents(), params, callback);
}

}  // namespace

// Every profile edit sets this program's double-click time to 970 ms. It
// stays with this program: put on the desktop, it would overwrite the time
// the user chose there at every edit.
void resetProfileDoubleClickTime()
{
    QApplication::setDoubleClickInterval(doubleClickTime(0));
}

QVector<CommandEntry> profileCommandEntries()
{
    return {
        {"queryProfile", {"filePath", "xpath"}, &withDocuments<queryProfile>},
        {"nodeCounterProfile", {"filePath", "xpath"}, &withDocuments<nodeCounterProfile>},
        // Every profile change resets the double-click time first, even one
        // that goes no further for a missing member.
        {"modifyProfile",
         {"filePath", "xpath", "attribute", "attributeValue"},
         &withDocuments<modifyProfile>,
         &resetProfileDoubleClickTime},
        {"modifyProfileEx",
         {"filePath", "xpath", "subTreeString"},
         &withDocuments<modifyProfileEx>},
        {"modifyRemoveProfile", {"filePath", "xpath"}, &withDocuments<modifyRemoveProfile>},
        {"modifyAddProfile",
         {"filePath", "xpath", "attribute", "attributeValue"},
         &withDocuments<modifyAddProfile>},
        {"modifyReplaceProfile",
         {"srcFilePath", "desFilePath", "srcXpath", "desXpath"},
         &withDocuments<modifyReplaceProfile>},
        {"modifyReplaceProfileEx",
         {"srcFilePath", "desFilePath", "srcXpath", "desXpath"},
         &withDocuments<modifyReplaceProfileEx>},
        {"resetProfile", {"srcFilePath", "desFilePath"}, &withDocuments<resetProfile>},
        {"queryHexByte", {"filePath", "xpath", "args"}, &withDocuments<queryHexByte>},
        {"savexml", {}, &withDocuments<savexml>},
        {"saveXmlAs", {"srcFilePath", "desFilePath", "xpath"}, &withDocuments<saveXmlAs>},
    };
}
