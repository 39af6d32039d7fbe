#include "commands/profile_commands.h"

#include "base/program_paths.h"
#include "base/text_file.h"
#include "base/xml_text.h"
#include "commands/argument_readings.h"
#include "commands/chosen_files.h"
#include "commands/command_host.h"
#include "commands/command_registry.h"
#include "commands/document_call.h"
#include "commands/pending_documents.h"
#include "commands/profile_file.h"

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

void queryProfile(DocumentCall& c)
{
    std::vector<pugi::xml_node> nodes;
    pugi::xml_document* doc = c.document("filePath");
    if (!doc || !c.selectAll(*doc, "xpath", &nodes))
        return;
    QString out;
    for (const auto& n : nodes)
        out += print(n);
    c.succeed(out);
}

void nodeCounterProfile(DocumentCall& c)
{
    pugi::xml_node node;
    pugi::xml_document* doc = c.document("filePath");
    if (!doc || !c.selectFirst(*doc, "xpath", &node))
        return;
    int count = 0;
    for (auto child = node.first_child(); child; child = child.next_sibling())
        ++count;
    c.succeed(QString::number(count));
}

void modifyProfile(DocumentCall& c)
{
    std::vector<pugi::xml_node> nodes;
    pugi::xml_document* doc = c.document("filePath");
    if (!doc)
        return;
    const QStringList names = c.text("attribute").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList values = c.text("attributeValue").split(QLatin1Char(';'));
    if (!c.selectAll(*doc, "xpath", &nodes))
        return;
    for (auto node : nodes) {
        for (int i = 0; i < names.size(); ++i) {
            pugi::xml_attribute a = node.attribute(names.at(i).toUtf8().constData());
            if (a)  // missing value parts are empty text
                a.set_value(values.value(i).toUtf8().constData());
        }
    }
    c.docs.edited(c.path("filePath"));
    c.succeed(QStringLiteral("modifyProfile success!"));
}

void modifyProfileEx(DocumentCall& c)
{
    const QString path = c.path("filePath");
    PendingDocuments::Tree state;
    pugi::xml_document* doc = c.docs.tree(path, &state);
    if (!doc && state == PendingDocuments::Tree::Missing)
        return;
    pugi::xml_document fragment;
    parseXmlText(fragment, c.text("subTreeString").toUtf8());  // whatever it yields is used
    if (!doc)
        return c.fail();
    std::vector<pugi::xml_node> nodes;
    if (!c.selectAll(*doc, "xpath", &nodes))
        return;
    for (auto node : outermost(nodes)) {
        while (node.first_child())
            node.remove_child(node.first_child());
        while (pugi::xml_node top = fragment.first_child()) {
            node.append_copy(top);
            fragment.remove_child(top);
        }
    }
    c.docs.edited(path);
    c.succeed(QStringLiteral("modifyProfileEx success"));
}

void modifyRemoveProfile(DocumentCall& c)
{
    std::vector<pugi::xml_node> nodes;
    pugi::xml_document* doc = c.document("filePath");
    if (!doc || !c.selectAll(*doc, "xpath", &nodes))
        return;
    // A node removed with its ancestor is already gone.
    for (auto node : outermost(nodes))
        if (pugi::xml_node parent = node.parent())
            parent.remove_child(node);
    c.docs.edited(c.path("filePath"));
    c.succeed(QStringLiteral("modifyRemoveProfile success"));
}

void modifyAddProfile(DocumentCall& c)
{
    pugi::xml_document* doc = c.document("filePath");
    if (!doc)
        return;
    // A new element needs a name, and every name must be an XML name: one
    // with a space or a NUL would store a document that no longer parses,
    // and the profile would be lost at its next load.
    const QByteArray element = c.text("addNodeName").toUtf8();
    const QStringList names = c.text("attribute").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!isXmlName(c.text("addNodeName")))
        return c.fail();
    for (const QString& name : names)
        if (!isXmlName(name))
            return c.fail();
    const QStringList values = c.text("attributeValue").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::vector<pugi::xml_node> nodes;
    if (!c.selectAll(*doc, "xpath", &nodes))
        return;
    for (auto node : nodes) {
        pugi::xml_node added = node.append_child(element.constData());
        for (int i = 0; added && i < names.size(); ++i)
            added.append_attribute(names.at(i).toUtf8().constData())
                .set_value(values.value(i).toUtf8().constData());
    }
    c.docs.edited(c.path("filePath"));
    c.succeed(QStringLiteral("modifyAddProfile success"));
}

void modifyReplaceProfile(DocumentCall& c)
{
    const QString srcPath = c.path("srcFilePath");
    const QString desPath = c.path("desFilePath");
    PendingDocuments::Tree srcState, desState;
    pugi::xml_document* src = c.docs.tree(srcPath, &srcState);
    pugi::xml_document* des = c.docs.tree(desPath, &desState);
    if (srcState == PendingDocuments::Tree::Missing || desState == PendingDocuments::Tree::Missing)
        return;
    if (!src || !des)
        return c.fail();
    // A document copied into itself: the copy comes from the document as it
    // was, not from the one being changed.
    pugi::xml_document before;
    if (srcPath == desPath) {
        before.reset(*src);
        src = &before;
    }
    pugi::xml_node s, t;
    if (!c.selectFirst(*src, "srcXpath", &s) || !c.selectFirst(*des, "desXpath", &t))
        return;
    if (t && t.parent()) {
        pugi::xml_node parent = t.parent();
        if (parent.first_child() == t) {
            parent.remove_child(t);
            if (s)
                parent.prepend_copy(s);
        } else {
            const pugi::xml_node previous = t.previous_sibling();
            parent.remove_child(t);
            if (s)
                parent.insert_copy_after(s, previous);
        }
    }
    c.docs.edited(desPath);
    c.succeed(QStringLiteral("modifyReplaceProfile success"));
}

void modifyReplaceProfileEx(DocumentCall& c)
{
    const QString desPath = c.path("desFilePath");
    PendingDocuments::Tree state;
    pugi::xml_document* des = c.docs.tree(desPath, &state);
    if (state == PendingDocuments::Tree::Missing)
        return;
    if (!des)
        return c.fail();
    // An imported file outside the document folders must be one the user chose.
    QByteArray bytes, xml;
    if (!readPageFile(c.text("srcFilePath"), &bytes) || !decodeProfileFile(bytes, &xml))
        return c.fail();
    pugi::xml_document imported;
    if (!parseXmlText(imported, xml))
        return c.fail();
    const pugi::xml_node r = imported.first_child();
    pugi::xml_node t;
    if (!c.selectFirst(*des, "desXpath", &t))
        return;
    if (t) {
        while (t.first_child())
            t.remove_child(t.first_child());
        for (auto child = r.first_child(); child; child = child.next_sibling())
            t.append_copy(child);
    }
    c.docs.edited(desPath);
    c.succeed(QStringLiteral("modifyReplaceProfile success"));
}

void resetProfile(DocumentCall& c)
{
    const QString desPath = c.path("desFilePath");
    QString srcText, desText;
    if (!c.docs.lookUp(c.path("srcFilePath"), &srcText) || !c.docs.lookUp(desPath, &desText))
        return;
    if (c.docs.store(desPath, srcText))
        c.succeed(QStringLiteral("resetProfile success"));
}

void queryHexByte(DocumentCall& c)
{
    pugi::xml_node node;
    pugi::xml_document* doc = c.document("filePath");
    if (!doc || !c.selectFirst(*doc, "xpath", &node))
        return;
    const QString code = QString::fromUtf8(node.attribute("code").value());
    c.succeed(fillHexByteCode(code, c.text("args")));
}

void savexml(DocumentCall& c)
{
    if (c.docs.isEmpty())
        return;
    if (c.docs.flush())
        c.succeed(QStringLiteral("save xml success"));
}

void saveXmlAs(DocumentCall& c)
{
    pugi::xml_node node;
    const pugi::xml_document* doc = c.document("srcFilePath");
    if (!doc || !c.selectFirst(*doc, "xpath", &node))
        return;
    pugi::xml_document exported;
    if (node)
        exported.append_copy(node);
    const QByteArray bytes = encodeProfileFile(documentText(exported));
    // Written whole or not at all: an earlier export stays intact on failure.
    // A file outside the document folders must be one the user chose.
    if (!writePageFile(c.text("desFilePath"), bytes))
        return c.callback->Failure(0, QStringLiteral("saveXmlAs desFilePath is failed!"));
    c.succeed(QStringLiteral("saveXmlAs success"));
}

}  // namespace

QVector<CommandEntry> profileCommandEntries()
{
    const char* const modifyFailed = "modifyProfile load xml file failed!";
    const char* const replaceFailed = "modifyReplaceProfile load xml file failed!";
    return {
        documentCommand("queryProfile", {"filePath", "xpath"}, &queryProfile,
                        "queryProfile load xml file failed!"),
        documentCommand("nodeCounterProfile", {"filePath", "xpath"}, &nodeCounterProfile,
                        "nodeCounterProfile load xml file failed!"),
        // A profile edit changes the profile document only: no mouse setting
        // the user sees elsewhere (the double-click time above all).
        documentCommand("modifyProfile", {"filePath", "xpath", "attribute", "attributeValue"},
                        &modifyProfile, modifyFailed),
        documentCommand("modifyProfileEx", {"filePath", "xpath", "subTreeString"}, &modifyProfileEx,
                        "modifyProfileEx load xml file failed!"),
        documentCommand("modifyRemoveProfile", {"filePath", "xpath"}, &modifyRemoveProfile,
                        modifyFailed),
        documentCommand("modifyAddProfile", {"filePath", "xpath", "attribute", "attributeValue"},
                        &modifyAddProfile, modifyFailed),
        documentCommand("modifyReplaceProfile",
                        {"srcFilePath", "desFilePath", "srcXpath", "desXpath"},
                        &modifyReplaceProfile, replaceFailed),
        documentCommand("modifyReplaceProfileEx",
                        {"srcFilePath", "desFilePath", "srcXpath", "desXpath"},
                        &modifyReplaceProfileEx, replaceFailed),
        documentCommand("resetProfile", {"srcFilePath", "desFilePath"}, &resetProfile, ""),
        documentCommand("queryHexByte", {"filePath", "xpath", "args"}, &queryHexByte, modifyFailed),
        documentCommand("savexml", {}, &savexml, ""),
        documentCommand("saveXmlAs", {"srcFilePath", "desFilePath", "xpath"}, &saveXmlAs,
                        "saveXmlAs load xml file failed!"),
    };
}
