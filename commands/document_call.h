#pragma once
// One profile document command as it runs: its members, its answer, the
// kept documents it works on, and the failure text its registry entry names
// (answered when a document it names does not parse, or its XPath is not
// one). What every such command does first, it does here once.

#include "base/query_callback.h"

#include <QString>
#include <QVariantMap>

#include <vector>

class PendingDocuments;

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

struct DocumentCall
{
    PendingDocuments& docs;
    const QVariantMap& params;
    const CallbackPtr& callback;
    const QString& failure;

    // A member's text.
    QString text(const char* member) const;
    // The document a member names: the program folder + "/" + its text.
    QString path(const char* member) const;
    // The kept tree of the document `member` names; none when the command
    // ends here: silently for a file that cannot be read, with the failure
    // answer for a text that does not parse.
    pugi::xml_document* document(const char* member);
    // All nodes the XPath of `member` selects in `doc`, in document order
    // (attributes count as no node); false, with the failure answer, for an
    // expression that is not XPath or not a node set.
    bool selectAll(const pugi::xml_document& doc, const char* member,
                   std::vector<pugi::xml_node>* nodes);
    // The first of them, or none.
    bool selectFirst(const pugi::xml_document& doc, const char* member, pugi::xml_node* node);
    void fail() const { callback->Failure(0, failure); }
    void succeed(const QString& text) const { callback->Success(text); }
};
