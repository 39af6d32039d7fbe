#pragma once
// A document's text and its parsed tree, one way for every document of the
// program (configuration, profiles, exported profiles): parsed with the XML
// library's default options as UTF-8, whatever the declaration says (the
// text is UTF-8 by the time it is parsed); printed in its default format
// (declaration line, a tab per level, UTF-8).

#include <QByteArray>
#include <QString>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

// Parses `utf8` into `doc`; false when it is not well-formed.
bool parseXmlText(pugi::xml_document& doc, const QByteArray& utf8);
// The whole document's text.
QByteArray xmlDocumentText(const pugi::xml_document& doc);
// One node with its subtree, at depth 0, without a declaration.
QByteArray xmlNodeText(const pugi::xml_node& node);
